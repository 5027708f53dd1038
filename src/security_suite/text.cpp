/*
 * Checks and splits raw bytes by way of lossy_utf8, so lines are cut from text already made valid.
 */
#include "security_suite/text.hpp"

namespace tavro::security_suite {

// Replacement alters invalid input, so equality means valid; a U+FFFD already encoded in the input
// passes.
bool is_utf8(std::string_view bytes) { return lossy_utf8(bytes) == bytes; }

std::vector<std::string> output_lines(std::string_view bytes) {
    const std::string text = lossy_utf8(bytes);
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(text)) lines.emplace_back(line);
    return lines;
}

}  // namespace tavro::security_suite
