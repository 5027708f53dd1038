#include "security_suite/text.hpp"

#include <glib.h>

#include <cstdint>

namespace tavro::security_suite {

namespace {

// The code point at `i` of valid UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) return {0xFFFD, 1};
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, len};
}

// The Unicode White_Space property.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::string(bytes);
    gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

std::vector<std::string> output_lines(std::string_view bytes) {
    std::string text = lossy_utf8(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r' && end != std::string::npos) line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string_view trim_space(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        auto [cp, len] = decode_at(text, begin);
        if (!is_space(cp)) break;
        begin += len;
    }
    // Walk back to the start of the last code point each time.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_space(decode_at(text, start).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_space(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, field = std::string_view::npos;
    while (i < text.size()) {
        auto [cp, len] = decode_at(text, i);
        if (is_space(cp)) {
            if (field != std::string_view::npos) out.push_back(text.substr(field, i - field));
            field = std::string_view::npos;
        } else if (field == std::string_view::npos) {
            field = i;
        }
        i += len;
    }
    if (field != std::string_view::npos) out.push_back(text.substr(field));
    return out;
}

}  // namespace tavro::security_suite
