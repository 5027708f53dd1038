// Text as the suite hands it to the page: tools' output and file names are bytes, answers are
// UTF-8 with each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::security_suite {

std::string lossy_utf8(std::string_view bytes);
bool is_utf8(std::string_view bytes);

// A tool's standard output cut into lines at each line feed, a carriage return before it removed.
std::vector<std::string> output_lines(std::string_view bytes);

// Leading and trailing Unicode white space removed (valid UTF-8 in).
std::string_view trim_space(std::string_view text);

// The pieces between runs of Unicode white space (valid UTF-8 in).
std::vector<std::string_view> split_space(std::string_view text);

}  // namespace tavro::security_suite
