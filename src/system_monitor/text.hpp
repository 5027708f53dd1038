// Text helpers for what the operating system and outside programs hand us.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::system_monitor {

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Without leading and trailing Unicode white space (the text is UTF-8).
std::string_view trim_ws(std::string_view text);

// The fields between runs of Unicode white space.
std::vector<std::string_view> split_ws(std::string_view text);

// Lines ending at a line feed, a carriage return before it dropped; a final line feed makes no
// empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// A decimal unsigned 32-bit number: digits only, one optional leading "+", no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace tavro::system_monitor
