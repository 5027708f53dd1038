// Text as the suite hands it to the page: tools' output and file names are bytes, answers are
// UTF-8 with each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

namespace tavro::security_suite {

using tavro::lossy_utf8;
using tavro::split_ws;
using tavro::trim_ws;

bool is_utf8(std::string_view bytes);

// A tool's standard output cut into lines at each line feed, a carriage return before it removed.
std::vector<std::string> output_lines(std::string_view bytes);

}  // namespace tavro::security_suite
