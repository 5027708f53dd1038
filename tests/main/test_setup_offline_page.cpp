// The offline page's text: escaping, status line and the retry address.
#include <gtest/gtest.h>

#include <string>

#include "main/offline_page.hpp"

namespace {

using tavro::html_escape;
using tavro::offline_html;
using tavro::script_string_literal;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OfflinePage, HtmlEscapeAmpersandFirst) {
    EXPECT_EQ(html_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_EQ(html_escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(html_escape("\u06a9\u0627\u0631"), "\u06a9\u0627\u0631");
}

TEST(OfflinePage, ScriptLiteralTable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"https://h/a?x=1&y=2", "\"https://h/a?x=1&y=2\""},
        {"</script><script>alert(1)</script>", "\"\\u003C/script>\\u003Cscript>alert(1)\\u003C/script>\""},
        {"<!--", "\"\\u003C!--\""},
        {"q\"s'b\\", "\"q\\\"s\\'b\\\\\""},
        {"l\nr\r", "\"l\\nr\\r\""},
        {"\u2028\u2029", "\"\\u2028\\u2029\""},
        {"\x01", "\"\\u0001\""},
        {"\u06a9", "\"\u06a9\""},
    };
    for (const auto& c : cases) EXPECT_EQ(script_string_literal(c.in), c.out) << c.in;
}

TEST(OfflinePage, DocumentCarriesEscapedTitleStatusAndRetry) {
    const std::string retry = "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2&x=</script>";
    const auto html = offline_html("A&B <C> \"D\"", retry, -105);
    EXPECT_EQ(html.rfind("<!DOCTYPE html><html lang=\"fa\" dir=\"rtl\">", 0), 0u);
    EXPECT_TRUE(contains(html, "<title>A&amp;B &lt;C&gt; &quot;D&quot;</title>"));
    EXPECT_TRUE(contains(html, "<h1>A&amp;B &lt;C&gt; &quot;D&quot;</h1>"));
    EXPECT_TRUE(contains(html, "<small>\u06a9\u062f\u0650 \u062e\u0637\u0627 \u00b7 error -105</small>"));
    EXPECT_TRUE(contains(html,
        "var U=\"https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2&x=\\u003C/script>\";"));
    // The only "</script" is the element's own end.
    EXPECT_EQ(html.find("</script"), html.rfind("</script"));
    EXPECT_TRUE(contains(html, "setInterval(go,10000)"));
    EXPECT_TRUE(contains(html, "location.replace(U)"));
    EXPECT_TRUE(contains(html, "<button id=\"r\">\u062f\u0648\u0628\u0627\u0631\u0647 \u0628\u06a9\u0648\u0634 \u00b7 Retry</button>"));
    EXPECT_TRUE(contains(html, "\u0645\u06cc\u200c\u06a9\u0648\u0634\u06cc\u0645."));  // with its zero-width non-joiner
    EXPECT_TRUE(contains(html,
        "<p class=\"en\">The Tavro server cannot be reached. Check the internet connection \u2014 we retry every 10 seconds.</p>"));
}

TEST(OfflinePage, StatusLineIsEscapedToo) {
    const auto html = offline_html("t", "https://x/", 2147483647);
    EXPECT_TRUE(contains(html, "error 2147483647</small>"));
    EXPECT_TRUE(contains(offline_html("t", "https://x/", 0), "error 0</small>"));
}

}  // namespace
