#include <gtest/gtest.h>

#include <weft/context.hpp>

TEST(SemVer, Valid) {
    struct Case {
        const char* text;
        std::uint64_t major, minor, patch;
        const char* pre;
        const char* build;
    } cases[] = {
        {"1.0.0", 1, 0, 0, "", ""},
        {"0.0.0", 0, 0, 0, "", ""},
        {"10.20.30", 10, 20, 30, "", ""},
        {"1.2.3-rc.1+build.5", 1, 2, 3, "rc.1", "build.5"},
        {"1.0.0-alpha-1", 1, 0, 0, "alpha-1", ""},
        {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
        {"1.0.0+001", 1, 0, 0, "", "001"},
        {"1.0.0-x+y-z.1", 1, 0, 0, "x", "y-z.1"},
        {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto v = weft::SemVer::parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error();
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre, c.pre) << c.text;
        EXPECT_EQ(v->build, c.build) << c.text;
        EXPECT_EQ(v->to_string(), c.text);
    }
}

TEST(SemVer, Invalid) {
    for (auto text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-01", "1.0.0-", "1.0.0+", "1.0.0-a..b",
                      "v1.0.0", " 1.0.0", "1.0.0 ", "1.0.0-\xc3\xa9", "1.-1.0", "18446744073709551616.0.0", "1..0"}) {
        auto v = weft::SemVer::parse(text);
        EXPECT_FALSE(v) << text;
        if (!v) {
            EXPECT_NE(v.error().find("invalid version"), std::string::npos);
        }
    }
}
