#include "url/utf8.hpp"

#include <cstddef>

namespace tavro::url::detail {
namespace {

// Length of the well-formed sequence at bytes[i], or 0 when it is ill-formed; `end` is set to
// the end of the maximal ill-formed subpart in that case (the decoder replaces it with one U+FFFD).
std::size_t sequence_at(std::string_view bytes, std::size_t i, std::size_t& end) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) return 1;
    int need = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    std::size_t j = i + 1;
    for (int got = 0; got < need; ++got, ++j) {
        if (j >= bytes.size()) break;
        auto c = static_cast<unsigned char>(bytes[j]);
        if (c < lo || c > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    if (need > 0 && j == i + 1 + need) return j - i;
    end = need > 0 ? j : i + 1;
    return 0;
}

}  // namespace

bool utf8_valid(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    for (std::size_t end = 0; i < bytes.size();) {
        std::size_t len = sequence_at(bytes, i, end);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void utf8_append_replacing(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size());
    for (std::size_t i = 0, end = 0; i < bytes.size();) {
        std::size_t len = sequence_at(bytes, i, end);
        if (len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i = end;
        }
    }
}

}  // namespace tavro::url::detail
