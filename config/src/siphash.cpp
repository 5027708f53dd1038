// SipHash with the 128-bit finalisation; the asset table's look-up uses SipHash-1-3.
#include <cstring>

#include <tavro/assets.hpp>

namespace tavro::assets {

namespace {

// Computes a keyed 128-bit hash over four 64-bit words of state. The input is absorbed eight bytes
// at a time, then a last word carries the tail and the length, and two finishing passes each yield
// one half of the result.
struct State {
    std::uint64_t v0, v1, v2, v3;

    static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }

    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
};

// The first byte becomes the lowest, so bytes 01 02 give 0x0201 on any machine. `n` may be 0 to 8;
// more would shift past the word.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
    return m;
}

}  // namespace

Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data, int c_rounds, int d_rounds) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    const std::size_t whole = n - n % 8;
    auto absorb = [&](std::uint64_t m) {
        s.v3 ^= m;
        s.rounds(c_rounds);
        s.v0 ^= m;
    };
    for (std::size_t i = 0; i < whole; i += 8) absorb(load_le(p + i, 8));
    // For 10 bytes of input, the top byte is 0x0a and the two bytes left over fill the bottom.
    absorb((std::uint64_t{n & 0xff} << 56) | load_le(p + whole, n - whole));
    s.v2 ^= 0xee;
    s.rounds(d_rounds);
    Hash128 out;
    out.h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    s.v1 ^= 0xdd;
    s.rounds(d_rounds);
    out.h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    return out;
}

}  // namespace tavro::assets
