// Windows: a hidden window's page keeps rendering, operations, new-window requests, the end of the
// loop with the last window, and the headless application.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <thread>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// A state type for the headless test; n tells which of two registered instances was kept.
struct Marker {
    int n = 0;
};

}  // namespace

// A page in a window that was never shown must still run its animation frame callbacks, and the
// window must still show and hide normally afterwards.
TEST(Window, HiddenWindowPageGetsAnimationFramesAndShowsLater) {
    Reports reports;
    // The report is sent from inside the requestAnimationFrame callback, so its arrival proves
    // that a frame was produced and not merely that the page loaded.
    const std::string page = report_script() +
                             "<script>requestAnimationFrame(() => report('frame', String(document.visibilityState)));</script>";
    auto ctx = make_context({{"/raf.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("raf.html");
        spec.visible = false;
        spec.maximized = true;
        spec.inner_size = {640, 480};
        auto w = app.build_window(spec);
        ASSERT_TRUE(w.has_value());
        // The reports add up over the test: one is expected here, and two after the second load
        // below.
        EXPECT_EQ(reports.wait("frame", 1, std::chrono::seconds(10)).size(), 1u);
        // The fallback is the opposite of the expected answer, so a failed query fails the check
        // just as a wrong answer does.
        EXPECT_EQ(w->is_visible().value_or(true), false);
        ASSERT_TRUE(w->show().has_value());
        EXPECT_EQ(w->is_visible().value_or(false), true);
        // Hidden again, it keeps rendering.
        ASSERT_TRUE(w->hide().has_value());
        // The script asks for a single frame per load, so the page has to be loaded again to get a
        // second report from the window hidden again.
        ASSERT_TRUE(w->navigate(weft::app_url("raf.html")).has_value());
        EXPECT_EQ(reports.wait("frame", 2, std::chrono::seconds(10)).size(), 2u);
    });
}

// Covers reading back what the spec and the setters put in, the lookup by label, and what a handle
// answers once its window is gone.
TEST(Window, OperationsAndClosedHandles) {
    Reports reports;
    auto ctx = make_context({{"/a.html", "a"}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("a.html");
        spec.title = "first";
        spec.inner_size = {500, 400};
        auto w = app.build_window(spec);
        ASSERT_TRUE(w.has_value());
        // The spec still carries the label "main", which is taken by the window just built.
        EXPECT_FALSE(app.build_window(spec).has_value());  // one window per label
        EXPECT_EQ(w->title().value_or(""), "first");
        ASSERT_TRUE(w->set_title("second").has_value());
        EXPECT_EQ(w->title().value_or(""), "second");
        auto size = w->inner_size();
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 500);
        EXPECT_EQ(size->height, 400);
        ASSERT_TRUE(app.get_window("main").has_value());
        EXPECT_EQ(app.windows().size(), 1u);

        // A second window keeps the loop alive while the first closes.
        spec.label = "second";
        ASSERT_TRUE(app.build_window(spec).has_value());
        ASSERT_TRUE(w->close().has_value());
        // The handle outlives its window. Its operations then return an error result, so code that
        // keeps a handle has to check each result.
        EXPECT_EQ(w->title().error(), "window not found");
        EXPECT_EQ(w->show().error(), "window not found");
        EXPECT_FALSE(app.get_window("main").has_value());
    });
}

// run() has to return by itself with code 0 once the only window is closed, here from another
// thread.
TEST(Window, LastWindowClosingEndsTheLoop) {
    Reports reports;
    auto ctx = make_context({{"/a.html", "a"}}, reports, {});
    std::thread closer;
    weft::Builder builder;
    // The test needs run() to come back to it, since the join and the checks of the exit code come
    // after that call.
    builder.keep_process_at_exit();
    builder.setup([&](weft::App& app) -> weft::Status {
        weft::WindowSpec spec;
        spec.label = "only";
        spec.url = weft::app_url("a.html");
        auto w = app.build_window(spec);
        if (!w) return weft::fail(w.error());
        // The thread gets its own copy of the handle, because the local one ends with the setup
        // function. The 300 ms pause lets setup return and the loop start before the close
        // arrives.
        closer = std::thread([w = *w]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            (void)w.close();
        });
        return {};
    });
    auto code = builder.run(std::move(ctx));
    // A std::thread destroyed while still joinable ends the process, so the join comes before the
    // ASSERT that could leave the test early.
    closer.join();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// Setup can end a run in two ways: exit(7) makes run() succeed with 7, while a failed status makes
// run() itself fail with the same text.
TEST(Window, ExitCodeAndFailedSetup) {
    Reports reports;
    weft::Builder builder;
    builder.keep_process_at_exit();
    builder.setup([](weft::App& app) -> weft::Status {
        // Called before the loop has any window, the exit code must still be kept and returned.
        app.exit(7);
        return {};
    });
    auto code = builder.run(make_context({}, reports, {}));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 7);

    weft::Builder failing;
    failing.setup([](weft::App&) -> weft::Status { return weft::fail("no main window"); });
    auto failed = failing.run(make_context({}, reports, {}));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "no main window");
}

// Tries both ways a page can ask for a new window, window.open and a click on a _blank link, and
// expects neither to open or load anything.
TEST(Window, NewWindowRequestsOpenNothing) {
    Reports reports;
    // window.open returns null when refused, which String() turns into the text "null". The "done"
    // report is held back 500 ms to give a wrongly opened page time to send its own report.
    const std::string page = report_script() + R"(<a id="l" href="weft://localhost/opened.html" target="_blank">x</a>
<script>
const w = window.open('weft://localhost/opened.html');
report('open', String(w));
document.getElementById('l').click();
setTimeout(() => report('done', 'yes'), 500);
</script>)";
    const std::string opened = report_script() + "<script>report('opened', 'yes')</script>";
    auto ctx = make_context({{"/opener.html", page}, {"/opened.html", opened}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("opener.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("open"), "null");
        EXPECT_EQ(reports.first("done"), "yes");
        // Checked after "done" has been read; earlier, an empty list would prove nothing.
        EXPECT_TRUE(reports.now("opened").empty());
        EXPECT_EQ(app.windows().size(), 1u);
        // The link must not load in the opener either, so the address is still the first one.
        EXPECT_EQ(app.get_window("main")->url().value_or(""), "weft://localhost/opener.html");
    });
}

// Without an event loop, states and the background runtime work, while windows and posting to the
// main thread give errors.
TEST(Window, HeadlessAppHasStatesAndNoWindows) {
    Reports reports;
    auto app = weft::make_headless_app(make_context({}, reports, {}));
    EXPECT_TRUE(app.manage(std::make_shared<Marker>(Marker{1})));
    EXPECT_FALSE(app.manage(std::make_shared<Marker>(Marker{2})));  // the first one registered stays
    EXPECT_EQ(app.try_state<Marker>()->n, 1);
    EXPECT_EQ(app.context().config.identifier, "io.weft.test");
    weft::WindowSpec spec;
    spec.label = "main";
    EXPECT_EQ(app.build_window(spec).error(), "no windows in a headless application");
    EXPECT_FALSE(app.get_window("main").has_value());
    std::string posted;
    // Posts from a second thread. The join comes before posted is read, so the two threads never
    // touch the string at once.
    std::thread([&] { posted = weft::run_on_main([] {}).error(); }).join();
    EXPECT_EQ(posted, "the event loop is not running");
    std::atomic<bool> ran{false};
    app.runtime().spawn([&] { ran = true; });
    // Polls for at most 100 times 10 ms, about one second, and stops as soon as the task has run.
    for (int i = 0; i < 100 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ran);
}
