#include <string>

#include <gtest/gtest.h>

#include "base/base64.hpp"

namespace {

std::string decoded(std::string_view text) {
    auto r = tavro::decode_base64(text);
    if (!r) return "ERR:" + r.error();
    return std::string(r->begin(), r->end());
}

TEST(DecodeBase64, Table) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE", "Ma"},
        {"TQ", "M"},
        {"T", ""},
        {"TWFu\r\nTWFu", "ManMan"},
        {"TW Fu", "Man"},
        {"\tT W\nF\ru ", "Man"},
        {"TQ==", "M"},
        {"TQ=garbage!", "M"},
        {"=", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"TR", "M"},
        {"TWF1!", "ERR:bad base64"},
        {"TWF-", "ERR:bad base64"},
        {"TWF_", "ERR:bad base64"},
        {"TWFu\xc3\xa9", "ERR:bad base64"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.in), c.out) << "input: " << c.in;
}

// Long inputs go through the grouped fast path; white space, '=' and bad bytes anywhere in them
// must give the same result as the per-byte rule.
TEST(DecodeBase64, LongInputsMatchThePerByteRule) {
    std::string plain;
    for (int i = 0; i < 1000; ++i) plain.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    auto encode = [](std::string_view bytes) {
        static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
            unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                         static_cast<unsigned char>(bytes[i + 2]);
            for (int s = 18; s >= 0; s -= 6) out.push_back(abc[(v >> s) & 63]);
        }
        return out;
    };
    std::string text = encode(plain);  // 999 bytes -> 1332 characters
    std::string expect = plain.substr(0, 999);
    EXPECT_EQ(decoded(text), expect);

    for (std::size_t at : {0u, 1u, 5u, 17u, 500u, 1331u}) {
        std::string spaced = text;
        spaced.insert(at, "\r\n ");
        EXPECT_EQ(decoded(spaced), expect) << "white space at " << at;

        std::string bad = text;
        bad[at] = '*';
        EXPECT_EQ(decoded(bad), "ERR:bad base64") << "bad byte at " << at;

        std::string ended = text;
        ended.insert(at, "=");
        std::size_t whole = at / 4 * 3, rest = at % 4;
        EXPECT_EQ(decoded(ended), expect.substr(0, whole + (rest == 0 ? 0 : rest - 1))) << "'=' at " << at;
    }
}

}  // namespace
