// The developer tools toggle: with the context's flag on it opens the inspector and closes it
// again; off, it answers null and opens nothing.
#include <gtest/gtest.h>

#include <thread>

#include "builtins.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

// WebKit objects are read on the main thread, and the result comes back through a captured
// reference, so this relies on `run_on_main` returning after the closure has run. False also
// covers a closed window.
bool inspector_open(weft::WebviewWindow& w) {
    bool open = false;
    auto impl = w.impl();
    (void)weft::run_on_main([&] {
        if (impl->closed) return;
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(impl->webview);
        // The inspector object exists even while nothing is shown; it has a web view of its own
        // only once it is loaded and not closed.
        open = webkit_web_inspector_get_web_view(inspector) != nullptr;
    });
    return open;
}

// Needed because the page's answer to a toggle may come before the inspector has appeared or gone.
// The condition is tested before the first sleep, so one that already holds costs no wait.
bool eventually(const std::function<bool()>& fn) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fn()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// `++n` is evaluated before the await, so each toggle gets its own report name: toggle1, then
// toggle2. "listening" is reported once the subscription stands, and tests wait for it so that
// their emit isn't missed.
const std::string page = call_script() + R"(<script>
let n = 0;
weft.event.listen('toggle', async () => {
  report('toggle' + (++n), await show(weft.webview.getCurrentWebview().toggleDevtools()));
}).then(() => report('listening', 'yes'));
</script>)";

}  // namespace

TEST(Devtools, FlagOnTogglesTheInspectorOpenAndClosed) {
    Reports reports;
    auto ctx = make_context({{"/dev.html", page}}, reports, {});
    // Must be set before `ctx` is moved into `run_app`.
    ctx.config.developer_tools = true;
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(page_window("main", "dev.html", {900, 700}));
        ASSERT_TRUE(w.has_value());
        ASSERT_EQ(reports.first("listening"), "yes");
        EXPECT_FALSE(inspector_open(*w));
        app.emit("toggle", nullptr);
        EXPECT_EQ(reports.first("toggle1"), "ok:null");
        EXPECT_TRUE(eventually([&] { return inspector_open(*w); })) << "the inspector did not open";
        app.emit("toggle", nullptr);
        EXPECT_EQ(reports.first("toggle2"), "ok:null");
        EXPECT_TRUE(eventually([&] { return !inspector_open(*w); })) << "the inspector did not close";
    });
}

TEST(Devtools, FlagOffAnswersNullAndOpensNothing) {
    Reports reports;
    auto ctx = make_context({{"/dev.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(page_window("main", "dev.html"));
        ASSERT_TRUE(w.has_value());
        ASSERT_EQ(reports.first("listening"), "yes");
        app.emit("toggle", nullptr);
        // The answer is the same as with the flag on, so the inspector itself has to be looked at
        // too.
        EXPECT_EQ(reports.first("toggle1"), "ok:null");
        // Nothing to wait for: give an inspector the time it would take to appear, then look.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(inspector_open(*w));
        // Starts as true, so the check below passes only if the closure really read false from the
        // settings.
        bool extras = true;
        auto impl = w->impl();
        ASSERT_TRUE(weft::run_on_main([&] {
                        extras = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(impl->webview));
                    }).has_value());
        EXPECT_FALSE(extras);
    });
}
