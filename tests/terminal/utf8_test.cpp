// The reader's cut rule on byte strings: a character split between reads waits, a sequence that can
// never be UTF-8 takes the unfinished end with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/utf8_cut.hpp"

namespace {

using tavro::terminal::utf8_cut;
using tavro::terminal::utf8_lossy;
using tavro::terminal::Utf8Carry;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Cut, CutsBeforeAnUnfinishedSequenceOnly) {
    struct Case {
        std::string bytes;
        std::size_t cut;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\xC3\xA9", 3},                  // whole two-byte character
        {"a\xC3", 1},                      // lone first byte of two
        {"\xC3", 0},
        {"ab\xE2\x82", 2},                 // two of three
        {"x\xF0\x9F\x98", 1},              // three of four
        {"\xF0\x9F\x98\x80", 4},           // whole four-byte character
        {"\xFF", 1},                       // never UTF-8
        {"\xFF" "a\xC3", 3},               // invalid anywhere: the whole buffer, the unfinished end too
        {"a\xC3" "b", 3},                  // a first byte followed by a non-continuation is invalid
        {"\xE0\x80", 2},                   // overlong beginning: invalid, not unfinished
        {"\xED\xA0", 2},                   // surrogate beginning
        {"\xF4\x90", 2},                   // past U+10FFFF
        {"\xF5", 1}, {"\xC0", 1}, {"\x80", 1},
        {"\xE0\xA0", 0},                   // a correct beginning of U+0800
        {"\xF4\x8F\xBF", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_cut(c.bytes), c.cut) << testing::PrintToString(c.bytes);
}

TEST(Utf8Cut, LossyGivesOneReplacementPerInvalidSequence) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"abc", "abc"},
        {"\xFF", R},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xE2\x82", R},                   // unfinished at the end: one replacement
        {"\xFF\xE2\x82", R + R},
        {"\xE0\x80\x80", R + R + R},       // overlong: each byte on its own
        {"\xF0\x9F\x98" "a", R + "a"},     // a broken four-byte sequence is one
        {"\xED\xA0\x80", R + R + R},       // surrogate
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(Utf8Cut, CarryJoinsACharacterSplitAcrossReads) {
    struct Case {
        std::vector<std::string> reads, texts;
        std::string left;
    } cases[] = {
        {{"ab\xC3", "\xA9z"}, {"ab", "\xC3\xA9z"}, ""},
        {{"\xC3", "\xA9"}, {"", "\xC3\xA9"}, ""},                        // a lone first byte: empty text
        {{"\xF0", "\x9F", "\x98", "\x80!"}, {"", "", "", "\xF0\x9F\x98\x80!"}, ""},
        {{"\xFF" "a\xC3", "\xA9"}, {R + "a" + R, R}, ""},                 // 0xFF takes the unfinished end along
        {{"ok\xE2\x82"}, {"ok"}, "\xE2\x82"},                              // left over at the end
    };
    for (const auto& c : cases) {
        Utf8Carry carry;
        std::vector<std::string> texts;
        for (const auto& r : c.reads) texts.push_back(carry.take(r));
        EXPECT_EQ(texts, c.texts) << testing::PrintToString(c.reads);
        EXPECT_EQ(carry.pending(), c.left) << testing::PrintToString(c.reads);
    }
}

}  // namespace
