/*
 * Decodes UTF-8 by hand to validate text and to trim Unicode white space from its ends. Both
 * public functions step through the text with decode, whose answer 0 means invalid bytes:
 * validation fails on it, while trimming treats the byte as content and keeps it. Trimming copies
 * nothing; the returned view points into the caller's text.
 */
#include "shared_signin/text.hpp"

#include <cstdint>

namespace tavro::shared_signin {
namespace {

// Decodes one code point at `i`; answers its length (0 when the bytes are not UTF-8).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t c = b(i);
    std::size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF. For example, C0 80 decodes to
    // 0, below the two-byte minimum 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool is_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = decode(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp;
        std::size_t n = decode(text, begin, cp);
        if (n == 0 || !is_space(cp)) break;
        begin += n;
    }
    std::size_t end = begin;  // end of the last non-space code point
    for (std::size_t i = begin; i < text.size();) {
        char32_t cp;
        std::size_t n = decode(text, i, cp);
        // Counts a bad byte as one non-space, so the loop advances and end moves past it.
        if (n == 0) n = 1, cp = 0;
        i += n;
        if (!is_space(cp)) end = i;
    }
    // All-space text leaves end equal to begin, giving an empty view.
    return text.substr(begin, end - begin);
}

}  // namespace tavro::shared_signin
