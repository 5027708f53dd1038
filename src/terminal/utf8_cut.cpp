#include "terminal/utf8_cut.hpp"

#include <cstdint>
#include <cstring>

namespace tavro::terminal {

namespace {

enum class Kind { Char, Invalid, Unfinished };
struct Step {
    Kind kind;
    std::size_t len;  // bytes of the character, of the invalid sequence, or left to the end
};

bool cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// One sequence at `i`: an invalid one is the longest correct beginning (at least one byte), so each
// gets one replacement character.
Step step_at(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char first = at(0);
    if (first < 0x80) return {Kind::Char, 1};
    std::size_t width = 0;
    if (first >= 0xC2 && first <= 0xDF)
        width = 2;
    else if (first >= 0xE0 && first <= 0xEF)
        width = 3;
    else if (first >= 0xF0 && first <= 0xF4)
        width = 4;
    else
        return {Kind::Invalid, 1};
    const std::size_t left = s.size() - i;
    if (left < 2) return {Kind::Unfinished, left};
    // The second byte's range depends on the first (overlong forms, surrogates, past U+10FFFF).
    const unsigned char second = at(1);
    unsigned char lo = 0x80, hi = 0xBF;
    if (first == 0xE0) lo = 0xA0;
    if (first == 0xED) hi = 0x9F;
    if (first == 0xF0) lo = 0x90;
    if (first == 0xF4) hi = 0x8F;
    if (second < lo || second > hi) return {Kind::Invalid, 1};
    for (std::size_t k = 2; k < width; ++k) {
        if (k >= left) return {Kind::Unfinished, left};
        if (!cont(at(k))) return {Kind::Invalid, k};
    }
    return {Kind::Char, width};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the plain ASCII run at the start of `s`, eight bytes at a time.
std::size_t ascii_prefix(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

struct Cut {
    std::size_t at;  // where this event's text ends
    bool clean;      // nothing before it needs replacing
};

// The cut of `bytes`, whose first `from` bytes are known to be whole characters.
Cut cut_from(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size();) {
        i += ascii_prefix(bytes.substr(i));
        if (i == bytes.size()) break;
        const Step st = step_at(bytes, i);
        if (st.kind == Kind::Invalid) return {bytes.size(), false};
        if (st.kind == Kind::Unfinished) return {i, true};
        i += st.len;
    }
    return {bytes.size(), true};
}

}  // namespace

std::size_t utf8_cut(std::string_view bytes) { return cut_from(bytes, 0).at; }

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII runs are copied as they are.
        const std::size_t run = ascii_prefix(bytes.substr(i));
        out.append(bytes.substr(i, run));
        i += run;
        if (i == bytes.size()) break;
        const Step st = step_at(bytes, i);
        if (st.kind == Kind::Char)
            out.append(bytes.substr(i, st.len));
        else
            out.append(kReplacement);
        i += st.len;
    }
    return out;
}

bool utf8_valid(std::string_view bytes) {
    const Cut c = cut_from(bytes, 0);
    return c.clean && c.at == bytes.size();
}

std::string_view Utf8Carry::take(std::string_view bytes, std::string& scratch) {
    if (carry_.empty()) {
        const std::size_t ascii = ascii_prefix(bytes);
        if (ascii == bytes.size()) return bytes;  // the usual case: nothing to convert or carry
        const Cut c = cut_from(bytes, ascii);
        if (c.clean) {
            carry_.assign(bytes.substr(c.at));
            return bytes.substr(0, c.at);
        }
        scratch = utf8_lossy(bytes);
        return scratch;
    }
    carry_.append(bytes);
    const Cut c = cut_from(carry_, 0);
    if (c.clean)
        scratch.assign(carry_, 0, c.at);
    else
        scratch = utf8_lossy(std::string_view(carry_).substr(0, c.at));
    carry_.erase(0, c.at);
    return scratch;
}

std::string Utf8Carry::take(std::string_view bytes) {
    std::string scratch;
    return std::string(take(bytes, scratch));
}

}  // namespace tavro::terminal
