#include "base/text.hpp"

namespace tavro {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `i`, or 0 with `bad` set to how many bytes the
// replaced part spans (the longest prefix that could still have become valid, at least one).
std::size_t valid_length(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char d = b(i + k);
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (d < min || d > max) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

// The length of the white-space character at `i` (UTF-8), 0 when there is none.
std::size_t ws_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    const auto next = [&](std::size_t k) -> int {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1;
    };
    if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;
    if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && next(1) == 0x80) {
        const int d = next(2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;  // U+3000
    return 0;
}

// The length of the white-space character that ends just before `end`, 0 when there is none.
std::size_t ws_before(std::string_view s, std::size_t end) {
    for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
        if (end >= len && ws_at(s, end - len) == len) return len;
    return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {  // the common case: names and tool output
            std::size_t end = i + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
            out.append(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t n = valid_length(bytes, i, bad);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
    return out;
}

char32_t next_scalar(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : extra == 1 ? (b & 0x1Fu) : b;
    for (; extra > 0 && i < text.size(); --extra) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
    return c;
}

std::string_view trim_ws(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end) {
        const std::size_t n = ws_at(text, start);
        if (n == 0) break;
        start += n;
    }
    while (end > start) {
        const std::size_t n = ws_before(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> split_ws(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, field = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t n = ws_at(text, i);
        if (n > 0) {
            if (field != std::string_view::npos) out.push_back(text.substr(field, i - field));
            field = std::string_view::npos;
            i += n;
        } else {
            if (field == std::string_view::npos) field = i;
            ++i;
        }
    }
    if (field != std::string_view::npos) out.push_back(text.substr(field));
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

}  // namespace tavro
