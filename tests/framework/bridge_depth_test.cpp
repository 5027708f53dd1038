// Arguments nested deeper than the bridge reads are refused with the invalid-arguments text: no
// walk of a page's value (parsing, converting, writing an event's payload out) can run out of stack.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "json_read.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

std::string nested(std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

bool echo_handler(weft::Request&& req) {
    if (req.name != "echo") return false;
    auto v = weft::arg_json(req, "v");
    if (!v) return req.resolver.reject(v.error()), true;
    req.resolver.resolve(*v);
    return true;
}

}  // namespace

TEST(JsonDepth, LimitIsTheSameForEveryParser) {
    // A number too large for 64 bits sends the text past the fast parser to the reference one.
    const std::string big = "123456789012345678901234567890";
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {nested(1024), true},
        {nested(1025), false},
        {nested(1024, big), true},
        {nested(1025, big), false},
        {"{\"a\":" + nested(1023) + "}", true},
        {"{\"a\":" + nested(1024) + "}", false},
        {"[\"" + std::string(5000, '[') + "\"]", true},  // brackets inside a string do not count
        {nested(60000), false},
        {nested(60000, big), false},
    };
    for (const auto& c : cases) {
        auto r = weft::gtk::read_json(c.text);
        EXPECT_EQ(bool(r), c.ok) << c.text.substr(0, 60) << " (" << c.text.size() << " bytes)";
        if (!c.ok && !r) {
            EXPECT_EQ(r.error(), "nested deeper than 1024 levels");
        }
    }
    EXPECT_EQ(weft::gtk::read_json("[1,").error(), "not JSON");
}

TEST(JsonDepth, DeepRawCallIsRefusedAndTheBridgeStillAnswers) {
    Reports reports;
    const std::string page = report_script() + R"(<script>
window.echoNow = (v) => weft.core.invoke('echo', { v }).then((x) => report('echo', 'ok:' + x), (e) => report('echo', 'err:' + e));
echoNow('first');
</script>)";
    auto ctx = make_context({{"/deep.html", page}}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("deep.html");
        auto win = app.build_window(spec);
        ASSERT_TRUE(win.has_value());
        ASSERT_EQ(reports.wait("echo", 1), std::vector<std::string>{"ok:first"});
        const std::string key = document_key(*win);
        ASSERT_EQ(key.size(), 32u);
        // A raw call with the document's key, as the bridge's own half sends it: an event whose
        // payload nests `depth` arrays inside the arguments object.
        auto raw_emit = [&](std::size_t depth) {
            return run_in_bridge_world(*win, "const deep = '['.repeat(" + std::to_string(depth) + ") + ']'.repeat(" +
                                                 std::to_string(depth) + ");\n"
                                                 "return await webkit.messageHandlers.weft.postMessage('" + key +
                                                 "\\n7\\n\"plugin:event|emit\"\\n{\"event\":\"deep\",\"payload\":' + deep + '}');");
        };
        // The reply: no call left unanswered, then the answers as [id, ok, value].
        const std::string refused =
            "0\n[[7,0,\"invalid args for command `plugin:event|emit`: the arguments are nested deeper than 1024 levels\"]]";
        EXPECT_EQ(raw_emit(1023), "0\n[[7,1,null]]");
        EXPECT_EQ(raw_emit(1024), refused);
        EXPECT_EQ(raw_emit(60000), refused);
        auto impl = win->impl();
        ASSERT_TRUE(weft::run_on_main([&] {
                        webkit_web_view_evaluate_javascript(impl->webview, "echoNow('after')", -1, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr);
                    }).has_value());
        EXPECT_EQ(reports.wait("echo", 2), (std::vector<std::string>{"ok:first", "ok:after"}));
    });
}
