#include "base/base64.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace tavro {

namespace {

constexpr std::uint8_t kSkip = 0x40;     // tab, LF, CR, space
constexpr std::uint8_t kEnd = 0x41;      // '='
constexpr std::uint8_t kInvalid = 0x42;  // everything else

constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<std::uint8_t>(i);
        t['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    t['\t'] = t['\n'] = t['\r'] = t[' '] = kSkip;
    t['='] = kEnd;
    return t;
}

constexpr auto kValues = make_values();

// Four tables whose entries are already shifted to their place in the 3 output bytes, stored as the
// little-endian word the bytes form; anything outside the alphabet sets bit 24.
constexpr std::uint32_t kBad = 0x01000000;

template <int Position>
constexpr std::array<std::uint32_t, 256> make_shifted() {
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint32_t v = kValues[static_cast<std::size_t>(c)];
        if (v >= 64) {
            t[static_cast<std::size_t>(c)] = kBad;
            continue;
        }
        std::uint32_t word = 0;
        if (Position == 0) word = v << 2;
        if (Position == 1) word = (v >> 4) | ((v & 0x0f) << 12);
        if (Position == 2) word = ((v >> 2) << 8) | ((v & 0x03) << 22);
        if (Position == 3) word = v << 16;
        t[static_cast<std::size_t>(c)] = word;
    }
    return t;
}

constexpr auto kD0 = make_shifted<0>();
constexpr auto kD1 = make_shifted<1>();
constexpr auto kD2 = make_shifted<2>();
constexpr auto kD3 = make_shifted<3>();

inline std::uint32_t quad(const unsigned char* p) { return kD0[p[0]] | kD1[p[1]] | kD2[p[2]] | kD3[p[3]]; }

// Writes the 3 bytes of a quad; the word store writes a fourth byte that the next store overwrites
// (the output keeps 3 spare bytes at its end for it).
inline void put(std::uint8_t* out, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &word, 4);
    } else {
        out[0] = static_cast<std::uint8_t>(word);
        out[1] = static_cast<std::uint8_t>(word >> 8);
        out[2] = static_cast<std::uint8_t>(word >> 16);
    }
}

}  // namespace

weft::Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::vector<std::uint8_t> out(base64_decoded_bound(text.size()));
    auto n = decode_base64_to(text, out.data());
    if (!n) return weft::fail(std::move(n).error());
    out.resize(*n);
    return out;
}

weft::Result<std::size_t> decode_base64_to(std::string_view text, std::uint8_t* const out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint8_t* o = out;

    std::uint32_t acc = 0;
    unsigned pending = 0;  // bits of acc not yet written
    std::size_t i = 0;
    while (i < n) {
        // Fast path: on a group boundary, whole groups of four alphabet characters.
        if (pending == 0) {
            while (i + 16 <= n) {
                std::uint32_t a = quad(in + i), b = quad(in + i + 4), c = quad(in + i + 8), d = quad(in + i + 12);
                if ((a | b | c | d) & kBad) break;
                put(o, a);
                put(o + 3, b);
                put(o + 6, c);
                put(o + 9, d);
                o += 12;
                i += 16;
            }
            while (i + 4 <= n) {
                std::uint32_t a = quad(in + i);
                if (a & kBad) break;
                put(o, a);
                o += 3;
                i += 4;
            }
            if (i >= n) break;
        }
        // The exact per-byte rule, for white space, '=', a short tail or a bad byte.
        std::uint8_t v = kValues[in[i++]];
        if (v < 64) {
            acc = (acc << 6) | v;
            if (pending < 2) {
                pending += 6;
            } else {
                *o++ = static_cast<std::uint8_t>(acc >> (pending - 2));
                pending -= 2;
            }
        } else if (v == kSkip) {
            continue;
        } else if (v == kEnd) {
            break;
        } else {
            return weft::fail("bad base64");
        }
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace tavro
