// Text helpers for what the operating system and outside programs hand us.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

namespace tavro::system_monitor {

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start) replaced by U+FFFD.
using tavro::lossy_utf8;

// Without leading and trailing Unicode white space (the text is UTF-8).
using tavro::trim_ws;

// The fields between runs of Unicode white space.
using tavro::split_ws;

// Lines ending at a line feed, a carriage return before it dropped; a final line feed makes no
// empty last line.
using tavro::split_lines;

// A decimal unsigned 32-bit number: digits only, one optional leading "+", no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace tavro::system_monitor
