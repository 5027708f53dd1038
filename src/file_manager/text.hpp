// Text as the page sees it: bytes made valid UTF-8, and the Unicode lower-case mapping.
#pragma once

#include <string>
#include <string_view>

#include "base/text.hpp"

namespace tavro::file_manager {

// The bytes as UTF-8, each maximal invalid sequence replaced by one U+FFFD.
using tavro::lossy_utf8;

// The Unicode lower-case mapping of valid UTF-8 text, the same in every locale for ASCII letters.
std::string lower(std::string_view text);

}  // namespace tavro::file_manager
