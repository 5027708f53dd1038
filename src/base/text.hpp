// Text from the operating system and outside programs, as the page sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Without leading and trailing Unicode white space (the text is UTF-8).
std::string_view trim_ws(std::string_view text);

// The fields between runs of Unicode white space.
std::vector<std::string_view> split_ws(std::string_view text);

// Decodes the scalar value at `text[i]` of valid UTF-8 and moves `i` past it.
char32_t next_scalar(std::string_view text, std::size_t& i);

// Lines ending at a line feed, a carriage return before it dropped; a final line feed makes no
// empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace tavro
