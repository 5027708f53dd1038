// Percent-encode sets and small character helpers shared by the parser and the host parser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::url::detail {

// Each set is a bit; a byte's table entry holds the bits of every set containing it.
enum EncodeSet : std::uint8_t {
    kC0Control = 1 << 0,
    kFragment = 1 << 1,
    kQuery = 1 << 2,
    kSpecialQuery = 1 << 3,
    kPath = 1 << 4,
    kUserinfo = 1 << 5,
};

constexpr std::array<std::uint8_t, 256> make_encode_table() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c > 0x7E) t[c] = 0xFF;  // in every set
    }
    auto add = [&t](std::string_view chars, std::uint8_t sets) {
        for (char ch : chars) t[static_cast<unsigned char>(ch)] |= sets;
    };
    constexpr std::uint8_t from_query = kQuery | kSpecialQuery | kPath | kUserinfo;
    add(" \"<>", kFragment | from_query);
    add("`", kFragment | kPath | kUserinfo);
    add("#", from_query);
    add("'", kSpecialQuery);
    add("?^{}", kPath | kUserinfo);
    add("/:;=@[\\]|", kUserinfo);
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_set(unsigned char c, EncodeSet set) { return (kEncodeTable[c] & set) != 0; }

inline void append_percent(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

// Appends one byte of (valid) UTF-8 text, percent-encoded when it is in `set`.
inline void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
    if (in_set(c, set))
        append_percent(out, c);
    else
        out.push_back(static_cast<char>(c));
}

inline void append_encoded(std::string& out, std::string_view s, EncodeSet set) {
    for (char ch : s) append_encoded(out, static_cast<unsigned char>(ch), set);
}

// Code points a host (opaque) or a domain (special schemes) may not contain.
constexpr std::uint8_t kForbiddenHost = 1, kForbiddenDomain = 2;
constexpr std::array<std::uint8_t, 256> make_forbidden_table() {
    std::array<std::uint8_t, 256> t{};
    constexpr std::string_view host{"\0\t\n\r #/:<>?@[\\]^|", 17};
    for (char c : host) t[static_cast<unsigned char>(c)] = kForbiddenHost | kForbiddenDomain;
    for (int c = 0; c < 0x20; ++c) t[c] |= kForbiddenDomain;
    t['%'] |= kForbiddenDomain;
    t[0x7F] |= kForbiddenDomain;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kForbiddenTable = make_forbidden_table();
inline bool forbidden_host(unsigned char c) { return kForbiddenTable[c] & kForbiddenHost; }
inline bool forbidden_domain(unsigned char c) { return kForbiddenTable[c] & kForbiddenDomain; }

inline bool is_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_hex(int c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

}  // namespace tavro::url::detail
