// The quoting of the page globals and the embedded shared script.
#include <gtest/gtest.h>

#include <string>

#include "main/init_script.hpp"

namespace {

using tavro::js_quote;

TEST(JsQuote, EscapesTable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"fa", "\"fa\""},
        {std::string("a\0b", 3), "\"a\\0b\""},
        {"\t\r\n", "\"\\t\\r\\n\""},
        {"\x1b", "\"\\u{1b}\""},
        {"\x7f\x01", "\"\\u{7f}\\u{1}\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"it's", "\"it's\""},
        {"https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2",
         "\"https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2\""},
        {"\u06a9\u0627\u0631\u06af\u0627\u0647 \U0001F4E1", "\"\u06a9\u0627\u0631\u06af\u0627\u0647 \U0001F4E1\""},
        {"\u2028", "\"\\u{2028}\""},
        {"\xff", "\"\xef\xbf\xbd\""},  // invalid UTF-8 becomes U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(js_quote(c.in), c.out) << "input: " << c.in;
}

TEST(JsQuote, NulBeforeDigitIsNotOctal) {
    EXPECT_EQ(js_quote(std::string("\0" "1", 2)), "\"\\u{0}1\"");
    EXPECT_EQ(js_quote(std::string("\0" "x", 2)), "\"\\0x\"");
}

TEST(JsQuote, EmptyBootLanguageLine) {
    EXPECT_EQ("window.__TV_LANG=" + js_quote("") + ";", "window.__TV_LANG=\"\";");
}

TEST(InitScript, EmbeddedWithBuildConstantsFilledIn) {
    const auto script = tavro::init_script();
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.find('\0'), std::string_view::npos);
    EXPECT_EQ(script.find("@TAVRO_"), std::string_view::npos);
    EXPECT_EQ(script.find("@WEFT_"), std::string_view::npos);
    for (const char* needle : {"__TAVRO_DESKTOP_BRIDGE_INSTALLED__", "__TV_SCOPE_GUARD__", "__tvScopeTarget",
                               "tavro.scope.bounce", "tavroDorvelReply", "tavro_app_ready", "tavro-splash"}) {
        EXPECT_NE(script.find(needle), std::string_view::npos) << needle;
    }
}

}  // namespace
