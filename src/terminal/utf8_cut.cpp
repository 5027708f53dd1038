#include "terminal/utf8_cut.hpp"

#include <cstdint>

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

}  // namespace

std::size_t utf8_cut(std::string_view bytes) {
    std::size_t unfinished_at = bytes.size();
    for (std::size_t i = 0; i < bytes.size();) {
        const Step st = step_at(bytes, i);
        if (st.kind == Kind::Invalid) return bytes.size();
        if (st.kind == Kind::Unfinished) {
            unfinished_at = i;
            break;
        }
        i += st.len;
    }
    return unfinished_at;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII runs are copied as they are.
        std::size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        out.append(bytes.substr(i, run - i));
        i = run;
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
    for (std::size_t i = 0; i < bytes.size();) {
        const Step st = step_at(bytes, i);
        if (st.kind != Kind::Char) return false;
        i += st.len;
    }
    return true;
}

std::string Utf8Carry::take(std::string_view bytes) {
    carry_.append(bytes);
    const std::size_t cut = utf8_cut(carry_);
    std::string text = utf8_lossy(std::string_view(carry_).substr(0, cut));
    carry_.erase(0, cut);
    return text;
}

}  // namespace tavro::terminal
