// The string writer follows the serializer's replace policy exactly: a byte that cannot start or
// continue a UTF-8 sequence yields one U+FFFD; the byte that broke a sequence is read again as a
// start; a sequence cut off by the end yields one U+FFFD. Overlong forms, surrogates and code points
// above U+10FFFF are invalid. Controls below 0x20 are escaped, DEL is not.
#include "weft/json_text.hpp"

#include "json_depth.hpp"

#include <cstdint>
#include <cstring>
#include <exception>

namespace weft {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Whether any of the eight bytes needs more than a copy: a control, a quote, a backslash or a
// byte of a multi-byte sequence.
constexpr bool word_needs_care(std::uint64_t w) {
    const std::uint64_t below_space = (w - ones * 0x20) & ~w;
    const std::uint64_t q = w ^ (ones * '"');
    const std::uint64_t b = w ^ (ones * '\\');
    const std::uint64_t quote = (q - ones) & ~q;
    const std::uint64_t backslash = (b - ones) & ~b;
    return ((w | below_space | quote | backslash) & highs) != 0;
}

constexpr bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Length of the valid UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0 with `consumed` set
// to the bytes an invalid one takes (1 for a bad lead, else the bytes before the one that broke it).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
    } else if (c == 0xED) {
        need = 2, hi = 0x9F;
    } else if (c == 0xF0) {
        need = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        consumed = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            consumed = k;
            return 0;
        }
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        if (!ok) {
            consumed = k;  // the breaking byte is read again
            return 0;
        }
    }
    return need + 1;
}

void append_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
    out.append(u, 6);
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of plain ASCII are copied whole, eight bytes checked at a time.
        std::size_t run = i;
        while (run + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + run, 8);
            if (word_needs_care(w)) break;
            run += 8;
        }
        while (run < n && plain(static_cast<unsigned char>(s[run]))) ++run;
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            if (i == n) break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            append_escape(out, c);
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        if (const std::size_t len = utf8_sequence(s, i, consumed)) {
            out.append(s.data() + i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += consumed;
        }
    }
    out += '"';
}

namespace detail {

// Whether the arrays and objects of `text` nest at most outside_json_depth deep (strings skipped).
Status check_json_depth(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > outside_json_depth) {
                static const std::string too_deep =
                    "nested deeper than " + std::to_string(outside_json_depth) + " levels";
                return fail(too_deep);
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

}  // namespace detail

Result<Json> parse_outside_json(std::string_view text) { return parse_outside_json(text, nullptr); }

Result<Json> parse_outside_json(std::string_view text, const Json::parser_callback_t& callback) {
    if (auto depth = detail::check_json_depth(text); !depth) return fail(std::move(depth.error()));
    try {
        Json value = Json::parse(text.begin(), text.end(), callback, true);
        if (value.is_discarded()) return fail("discarded");
        return value;
    } catch (const std::exception& e) {
        return fail(std::string(e.what()));
    }
}

}  // namespace weft
