// Decoding and splitting what programs print.
#include <gtest/gtest.h>

#include "system_monitor/text.hpp"

namespace sm = tavro::system_monitor;

namespace {

TEST(Text, InvalidUtf8BecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xFF", r},
        {"x\xE2\x82", "x" + r},                 // a cut-off sequence is one
        {"\xED\xA0\x80", r + r + r},            // surrogates are not UTF-8
        {"\xC3\xA4\xF0\x9F\x98\x80", "\xC3\xA4\xF0\x9F\x98\x80"},
        {"\xC0\xAF", r + r},                    // overlong
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sm::lossy_utf8(in), out);
}

TEST(Text, UnicodeWhiteSpaceAndLines) {
    EXPECT_EQ(sm::trim_ws("\xC2\xA0 \t x y \r\n\xE3\x80\x80"), "x y");
    EXPECT_EQ(sm::trim_ws(" \n "), "");
    EXPECT_EQ(sm::split_ws("  0\xE2\x80\x83 1234\tG  "), (std::vector<std::string_view>{"0", "1234", "G"}));
    EXPECT_EQ(sm::split_lines("a\r\nb\n\nc\r"), (std::vector<std::string_view>{"a", "b", "", "c\r"}));
    EXPECT_EQ(sm::split_lines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(sm::parse_u32("+42"), 42u);
    EXPECT_EQ(sm::parse_u32("4294967295"), 4294967295u);
    for (const char* bad : {"", "+", "-1", "4294967296", "1a", " 1"}) EXPECT_EQ(sm::parse_u32(bad), std::nullopt) << bad;
}

}  // namespace
