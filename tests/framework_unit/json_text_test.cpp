/*
 * Checks the string writer and the parser for outside JSON against the JSON library. The writer is
 * compared byte for byte with the library's own output, first on chosen awkward strings and then
 * on random ones. The parser must accept ordinary text, pass on the library's error for broken
 * text and refuse nesting beyond its limit.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <weft/invoke.hpp>
#include <weft/json_text.hpp>

namespace {

// What the framework's answers write for a string.
std::string reference(const std::string& s) {
    // The replace handler writes a replacement character for invalid UTF-8, where the default
    // would throw. Valid text beyond ASCII stays as it is, because the third argument is false.
    return weft::Json(s).dump(-1, ' ', false, weft::Json::error_handler_t::replace);
}

std::string written(const std::string& s) {
    std::string out = "x";  // appends, leaving what was there
    weft::append_json_string(out, s);
    return out.substr(1);
}

}  // namespace

TEST(JsonText, StringMatchesTheSerializerOnAwkwardText) {
    const std::string long_ascii(100'000, 'a');
    // The string with a zero byte is given its length of 12, since it would otherwise end at that
    // byte. The last rows put a special byte after or inside long plain runs.
    const std::string table[] = {
        "",
        "plain name.txt",
        "quote \" and backslash \\ and slash /",
        std::string("nul \0 inside", 12),
        "\x01\x07\x08\x09\x0a\x0b\x0c\x0d\x1b\x1f",
        "del \x7f stays",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // 2-, 3- and 4-byte forms
        "\xff lone lead",
        "\x80 lone continuation",
        "\xc0\xaf overlong slash",
        "\xe0\x80\xaf overlong three",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 above the range",
        "\xf5\x80\x80\x80 bad lead",
        "cut \xe2\x82",
        "cut at the end \xf0\x9f\x98",
        "\xe2\x28\xa1 broken then re-read",
        "\xc3\"quote breaks a sequence",
        "\xe2\x82\n",
        long_ascii,
        long_ascii + "\"" + long_ascii.substr(0, 7) + "\x01",
        std::string(13, 'b') + "\xc3\xa9" + std::string(9, 'c'),
    };
    for (const auto& s : table) EXPECT_EQ(written(s), reference(s)) << testing::PrintToString(s);
}

TEST(JsonText, StringMatchesTheSerializerOnRandomBytes) {
    // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
    std::mt19937 rng(20270102);
    // Bytes drawn mostly from the awkward ranges, with runs of ASCII long enough for the word path.
    const std::string pool = std::string("\"\\\x7f\x00\x1f\n", 6) + "\x80\xbf\xc0\xc1\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff\xa0\x9f\x8f\x90";
    for (int n = 0; n < 20'000; ++n) {
        std::string s;
        const int len = int(rng() % 48);
        for (int i = 0; i < len; ++i) {
            switch (rng() % 4) {
                case 0: s += char(rng() % 256); break;
                case 1: s += pool[rng() % pool.size()]; break;
                case 2: s.append(rng() % 20, char('a' + rng() % 26)); break;
                // Picks one of the 9 bytes that make up three valid characters, so sequences
                // mostly come out cut or mixed.
                default: s += "\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9"[rng() % 9]; break;
            }
        }
        ASSERT_EQ(written(s), reference(s)) << testing::PrintToString(s);
    }
}

// Nesting is limited by a check ahead of the parser, so hostile depth is turned away with its own
// text, whereas broken syntax keeps the parser's message.
TEST(JsonText, OutsideJsonParsesAndRefusesWithTheParsersText) {
    auto ok = weft::parse_outside_json(R"({"a":[1,"x]]]]",{"b":null}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["a"][1], "x]]]]");

    auto bad = weft::parse_outside_json("{\"a\":");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("parse error"), std::string::npos) << bad.error();

    // At the limit it parses; one deeper, and far deeper, is refused before any parsing.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(weft::parse_outside_json(nested(weft::outside_json_depth)));
    // The first depth is 1025, just past the limit, and catches an off-by-one.
    for (std::size_t depth : {weft::outside_json_depth + 1, std::size_t(100'000)}) {
        auto deep = weft::parse_outside_json(nested(depth));
        ASSERT_FALSE(deep);
        EXPECT_EQ(deep.error(), "nested deeper than 1024 levels");
    }
    // These braces are never closed, so only the refusal is checked and not its text.
    auto objects = std::string(100'000, '{');
    EXPECT_FALSE(weft::parse_outside_json(objects));
    // Brackets inside strings do not count.
    EXPECT_TRUE(weft::parse_outside_json("[\"" + std::string(5000, '[') + "\\\"\"]"));
}
