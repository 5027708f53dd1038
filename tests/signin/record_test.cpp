// The record's rules, its fixed JSON form and the lenient reader.
#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using signin_test::token;

TEST(Record, UserIdAndTokenBounds) {
    struct Case {
        std::string user, refresh;
        bool ok;
    } cases[] = {
        {std::string(64, 'a'), token('t', 16), true},
        {std::string(65, 'a'), token('t', 16), false},
        {"", token('t', 16), false},
        {"user.name", token('t', 16), false},
        {"ABCxyz019-_", token('t', 16), true},
        {"u", token('t', 15), false},
        {"u", token('t', 4096), true},
        {"u", token('t', 4097), false},
        {"u", token('t', 20) + " ", false},
        {"u", token('t', 20) + "%", false},
        {"u", token('t', 20) + "\xC3\xA9", false},
        {"u", "abc+/=~-._0123456789", true},
        {"\xD8\xB3", token('t', 16), false},
    };
    for (const auto& c : cases) {
        auto rec = ts::SharedRecord::make(c.user, c.refresh);
        EXPECT_EQ(rec.has_value(), c.ok) << c.user << " / " << c.refresh.size();
        if (rec) {
            EXPECT_EQ(rec->v, 1);
            EXPECT_EQ(rec->user_id, c.user);
            EXPECT_EQ(rec->refresh_token, c.refresh);
        }
    }
    EXPECT_TRUE(ts::is_token_text(""));
}

TEST(Record, CompactJsonInFixedOrderRoundTrips) {
    auto rec = ts::SharedRecord::make("Zed_9", "AAAAbbbb/+==~.-_");
    ASSERT_TRUE(rec);
    auto text = rec->to_json();
    EXPECT_EQ(text.rfind("{\"v\":1,\"user_id\":\"Zed_9\",\"refresh_token\":\"AAAAbbbb/+==~.-_\",\"updated_at\":", 0), 0u)
        << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
    auto back = ts::parse_record(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user_id, rec->user_id);
    EXPECT_EQ(back->refresh_token, rec->refresh_token);
    EXPECT_EQ(back->updated_at, rec->updated_at);
    EXPECT_GT(rec->updated_at, 1700000000000);
}

TEST(Record, LenientReader) {
    const std::string t = token('t', 16);
    struct Case {
        std::string text;
        bool ok;
        std::int64_t updated_at = 0;
    } cases[] = {
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"(","updated_at":5})", true, 5},
        {R"({"updated_at":7,"refresh_token":")" + t + R"(","user_id":"u","v":1})", true, 7},
        {R"({"v":1,"x":[1,{"y":2}],"user_id":"u","refresh_token":")" + t + R"(","updated_at":1})", true, 1},
        {R"({"v":1,"x":{"y":1,"y":2},"user_id":"u","refresh_token":")" + t + R"("})", true, 0},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"("})", true, 0},
        {R"( [1,"u",")" + t + R"(",9] )", true, 9},
        {R"([1,"u",")" + t + R"("])", true, 0},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"(","updated_at":-3})", true, -3},
        {"\n\t {\"v\":1,\"user_id\":\"u\",\"refresh_token\":\"" + t + "\"}\r\n", true, 0},
        // errors
        {"", false},
        {"not json", false},
        {"\xEF\xBB\xBF{\"v\":1,\"user_id\":\"u\",\"refresh_token\":\"" + t + "\"}", false},
        {" \xEF\xBB\xBF{\"v\":1,\"user_id\":\"u\",\"refresh_token\":\"" + t + "\"}", false},
        {"{\"v\":1,\"user_id\":\"u\",\"refresh_token\":\"" + t + "\"}\xEF\xBB\xBF", false},
        {R"({"v":1,"user_id":"u","user_id":"w","refresh_token":")" + t + R"("})", false},
        {R"({"v":1,"v":1,"user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"("} x)", false},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"("}{})", false},
        {R"({"v":1,"user_id":"u"})", false},
        {R"({"user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":"1","user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":256,"user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":-1,"user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":1.0,"user_id":"u","refresh_token":")" + t + R"("})", false},
        {R"({"v":1,"user_id":5,"refresh_token":")" + t + R"("})", false},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"(","updated_at":9223372036854775808})", false},
        {R"({"v":1,"user_id":"u","refresh_token":")" + t + R"(","updated_at":"5"})", false},
        {R"([1,"u"])", false},
        {R"([1,"u",")" + t + R"(",1,2])", false},
        {"42", false},
    };
    for (const auto& c : cases) {
        auto rec = ts::parse_record(c.text);
        EXPECT_EQ(rec.has_value(), c.ok) << c.text;
        if (rec && c.ok) {
            EXPECT_EQ(rec->updated_at, c.updated_at) << c.text;
        }
    }
    // Read, then validated: v other than 1 is refused by validation, not by the reader.
    auto two = ts::parse_record(R"({"v":2,"user_id":"u","refresh_token":")" + t + R"("})");
    ASSERT_TRUE(two);
    EXPECT_FALSE(ts::is_valid_record(*two));
}

TEST(Record, NowIsMilliseconds) {
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    auto now = ts::now_unix_ms();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1000);
}
