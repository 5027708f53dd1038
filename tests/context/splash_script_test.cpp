// The splash page's language switch, run in JavaScriptCore against a minimal document.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>
#include <tavro/product.hpp>

namespace {

std::string splash_script() {
    std::ifstream in(TAVRO_FRONTEND_DIR "/splash.html", std::ios::binary);
    std::string html{std::istreambuf_iterator<char>(in), {}};
    auto open = html.find("<script>");
    auto close = html.find("</script>");
    EXPECT_NE(open, std::string::npos);
    EXPECT_NE(close, std::string::npos);
    open += 8;
    return html.substr(open, close - open);
}

// Runs the script with window.__TV_LANG and navigator.language given as JS expressions;
// answers the document's language, direction, title and the two texts.
nlohmann::json run(const std::string& tv_lang, const std::string& nav_lang) {
    const nlohmann::json fa = std::string(tavro::product::display_name_fa);
    const std::string setup =
        "var window = {}; var t = " + tv_lang + "; if (t !== undefined) window.__TV_LANG = t;"
        "var navigator = {language: " + nav_lang + "};"
        "var els = {n: {textContent: " + fa.dump() + "}, e: {textContent: 'small'}};"
        "var document = {title: " + fa.dump() + ", documentElement: {lang: 'fa', dir: 'rtl'},"
        "  getElementById: function (id) { return els[id]; }};";
    const std::string report =
        "JSON.stringify({lang: document.documentElement.lang, dir: document.documentElement.dir,"
        " title: document.title, n: els.n.textContent, e: els.e.textContent})";
    JSCContext* ctx = jsc_context_new();
    const std::string program = setup + splash_script() + ";" + report;
    JSCValue* v = jsc_context_evaluate(ctx, program.c_str(), static_cast<gssize>(program.size()));
    JSCException* ex = jsc_context_get_exception(ctx);
    EXPECT_EQ(ex, nullptr) << (ex ? jsc_exception_get_message(ex) : "");
    char* text = jsc_value_to_string(v);
    nlohmann::json out = nlohmann::json::parse(text);
    g_free(text);
    g_object_unref(v);
    g_object_unref(ctx);
    return out;
}

}  // namespace

TEST(SplashScript, LanguageSwitch) {
    const std::string fa(tavro::product::display_name_fa), en(tavro::product::display_name_en);
    struct Case {
        const char* tv_lang;
        const char* nav_lang;
        const char* lang;
        const char* dir;
    };
    const Case cases[] = {
        {"'fa'", "'en-US'", "fa", "rtl"},      // stays as written
        {"'FA-ir'", "'en-US'", "fa", "rtl"},
        {"'ar-EG'", "'fa'", "ar", "rtl"},
        {"'en-US'", "'fa'", "en", "ltr"},
        {"''", "'de-DE'", "de", "ltr"},        // empty: the browser's language
        {"null", "'EN-gb'", "en", "ltr"},
        {"undefined", "'ar'", "ar", "rtl"},
        {"''", "''", "fa", "rtl"},             // nothing at all: Persian
    };
    for (const auto& c : cases) {
        auto r = run(c.tv_lang, c.nav_lang);
        SCOPED_TRACE(std::string(c.tv_lang) + " / " + c.nav_lang);
        EXPECT_EQ(r["lang"], c.lang);
        EXPECT_EQ(r["dir"], c.dir);
        const bool persian = std::string(c.lang) == "fa";
        EXPECT_EQ(r["title"], persian ? fa : en);
        EXPECT_EQ(r["n"], persian ? fa : en);
        EXPECT_EQ(r["e"], persian ? "small" : "Tavro");
    }
}
