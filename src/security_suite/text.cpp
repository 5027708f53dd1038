#include "security_suite/text.hpp"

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
    // Each maximal ill-formed subpart becomes one U+FFFD, as a UTF-8 decoder does.
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b == 0xE0) need = 2, lo = 0xA0;
        else if (b == 0xED) need = 2, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) need = 2;
        else if (b == 0xF0) need = 3, lo = 0x90;
        else if (b >= 0xF1 && b <= 0xF3) need = 3;
        else if (b == 0xF4) need = 3, hi = 0x8F;
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < bytes.size()) {
            auto c = static_cast<unsigned char>(bytes[j]);
            if (c < lo || c > hi) break;
            ++j, ++got, lo = 0x80, hi = 0xBF;
        }
        if (need > 0 && got == need)
            out.append(bytes.substr(i, j - i));
        else
            out += "\xEF\xBF\xBD";
        i = j;
    }
    return out;
}

bool is_utf8(std::string_view bytes) { return lossy_utf8(bytes) == bytes; }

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
