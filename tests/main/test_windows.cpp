// The window commands against real windows: run under the harness with a display and openbox.
// The tests run on a thread of their own while the main thread runs the event loop, as the
// spawned arms do in the program.
#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <tavro/product.hpp>
#include <weft/weft.hpp>

#include "main/dispatcher.hpp"
#include "main/windows.hpp"
#include "support/request.hpp"

namespace {

using weft::Json;
using weft::WebviewWindow;

weft::App g_app;
const std::string kPanelPage = "https://" + std::string(tavro::product::panel_host) + "/app/windows-test";

class NoAssets : public weft::AssetProvider {
public:
    std::optional<std::vector<std::uint8_t>> get(std::string_view) const override { return std::nullopt; }
    void iterate(const std::function<void(std::string_view, std::string_view)>&) const override {}
};

bool eventually(const std::function<bool()>& test, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!test()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string open(Json payload) {
    auto c = tavro::test::call("tavro_open_window", std::move(payload), g_app);
    EXPECT_TRUE(c.handled);
    return c.box->wait();
}

std::string ctl(WebviewWindow window, Json payload) {
    auto c = tavro::test::call("tavro_window_ctl", std::move(payload), g_app, window);
    EXPECT_TRUE(c.handled);
    return c.box->wait();
}

weft::Size size_of(WebviewWindow& w) {
    auto s = w.inner_size();
    return s ? *s : weft::Size{-1, -1};
}

bool has_size(WebviewWindow& w, double width, double height) {
    return eventually([&] {
        auto s = size_of(w);
        return s.width == width && s.height == height;
    });
}

// Every window but the keeper is closed after each test.
class Windows : public testing::Test {
protected:
    void TearDown() override {
        for (auto& w : g_app.windows())
            if (w.label() != "keeper") (void)w.close();
        EXPECT_TRUE(eventually([] { return g_app.windows().size() == 1; }));
    }
    WebviewWindow window(const std::string& label, weft::Size size = {900, 700}) {
        weft::WindowSpec spec;
        spec.label = label;
        spec.url = "about:blank";
        spec.title = label;
        spec.inner_size = size;
        auto w = g_app.build_window(std::move(spec));
        EXPECT_TRUE(w) << (w ? "" : w.error());
        EXPECT_TRUE(has_size(*w, size.width, size.height));
        return *w;
    }
};

TEST_F(Windows, OpenCleansTheLabel) {
    const std::pair<Json, std::string> cases[] = {
        {"tavro battle#2!", "tavrobattle2"},
        {std::string(30, 'a') + "-_" + std::string(28, 'b'), std::string(30, 'a') + "-_" + std::string(16, 'b')},
        {"\xd8\xa8\xd8\xa7\xd8\xb2\xdb\x8c", "tavro-game"},  // Persian letters only
        {"!?.,", "tavro-game"},
        {"", "tavro-game"},
        {nullptr, "tavro-game"},
    };
    for (const auto& [label, expect] : cases) {
        Json payload = {{"url", kPanelPage}};
        if (!label.is_null()) payload["label"] = label;
        EXPECT_EQ(open(payload), "ok:null") << label.dump();
        auto w = g_app.get_window(expect);
        ASSERT_TRUE(w) << label.dump();
        EXPECT_EQ(g_app.windows().size(), 2u);
        (void)w->close();
        ASSERT_TRUE(eventually([&] { return !g_app.get_window(expect); }));
    }
}

// Sizes above the screen are left to the window manager, which fits them to the screen; the
// limits themselves are checked without windows.
TEST(WindowSizes, Limits) {
    const double cases[][4] = {{100, 480, 7680, 480},    {479.5, 480, 7680, 480}, {480, 480, 7680, 480},
                               {1280, 480, 7680, 1280},  {10000, 480, 7680, 7680}, {-5, 320, 7680, 320},
                               {4320.5, 240, 4320, 4320}, {0, 360, 4320, 360}};
    for (const auto& c : cases) EXPECT_EQ(tavro::limit_size(c[0], c[1], c[2]), c[3]) << c[0];
}

TEST_F(Windows, OpenSizesAndTitles) {
    struct Case {
        Json args;
        double width, height;
        std::string title;
    };
    const Case cases[] = {
        {Json::object(), 1280, 800, "Tavro"},
        {{{"width", 100}, {"height", 100}}, 480, 360, "Tavro"},
        {{{"width", 640}, {"title", nullptr}}, 640, 800, "Tavro"},
        {{{"width", 1000.0}, {"height", 700}, {"title", ""}}, 1000, 700, ""},
        {{{"height", 600}, {"title", "Game"}}, 1280, 600, "Game"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string label = "size-case-" + std::to_string(n++);
        Json payload = c.args;
        payload["url"] = kPanelPage;
        payload["label"] = label;
        EXPECT_EQ(open(payload), "ok:null") << payload.dump();
        auto w = g_app.get_window(label);
        ASSERT_TRUE(w);
        EXPECT_TRUE(has_size(*w, c.width, c.height))
            << payload.dump() << " -> " << size_of(*w).width << "x" << size_of(*w).height;
        EXPECT_EQ(w->title().value_or("?"), c.title);
        EXPECT_TRUE(w->is_visible().value_or(false));
        (void)w->close();
    }
}

TEST_F(Windows, AnOpenLabelIsBroughtToTheFrontUnchanged) {
    auto w = window("tavro-battle-1", {700, 500});
    auto address = w.url().value_or("?");
    (void)w.minimize();
    ASSERT_TRUE(eventually([&] { return w.is_minimized().value_or(false); }));
    EXPECT_EQ(open({{"url", kPanelPage + "?other"}, {"label", "tavro-battle-1"}, {"width", 1000}, {"title", "New"}}),
              "ok:null");
    EXPECT_EQ(g_app.windows().size(), 2u);
    EXPECT_TRUE(has_size(w, 700, 500));
    EXPECT_EQ(w.title().value_or("?"), "tavro-battle-1");
    EXPECT_EQ(w.url().value_or("?"), address);
    EXPECT_TRUE(eventually([&] { return !w.is_minimized().value_or(true) && w.is_focused().value_or(false); }));
    // The address is still checked first.
    EXPECT_EQ(open({{"url", "no address"}, {"label", "tavro-battle-1"}}), "err:tavro_open_window: bad address");
    EXPECT_EQ(open({{"url", "https://foreign.example.test/"}, {"label", "keeper"}}),
              "err:tavro_open_window: foreign host refused");
}

TEST_F(Windows, OpenAcceptsThePanelHostOnAnyPortAndInCapitals) {
    std::string upper = "HTTPS://" + std::string(tavro::product::panel_host) + ":8443/app/x";
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(open({{"url", upper}, {"label", "caps"}}), "ok:null");
    EXPECT_TRUE(g_app.get_window("caps"));
}

TEST_F(Windows, SizeRestoresThenResizes) {
    auto w = window("private-size");
    EXPECT_EQ(ctl(w, {{"op", "size"}}), "ok:null");
    EXPECT_TRUE(has_size(w, 1280, 800)) << size_of(w).width << "x" << size_of(w).height;
    EXPECT_EQ(ctl(w, {{"op", "size"}, {"width", 100}, {"height", 100}}), "ok:null");
    EXPECT_TRUE(has_size(w, 320, 240)) << size_of(w).width << "x" << size_of(w).height;
    EXPECT_EQ(ctl(w, {{"op", "size"}, {"width", 700}, {"height", nullptr}}), "ok:null");
    EXPECT_TRUE(has_size(w, 700, 800)) << size_of(w).width << "x" << size_of(w).height;

    EXPECT_EQ(ctl(w, {{"op", "maximize"}}), "ok:null");
    ASSERT_TRUE(eventually([&] { return w.is_maximized().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "size"}, {"width", 1000}, {"height", 600}}), "ok:null");
    EXPECT_FALSE(w.is_maximized().value_or(true));
    EXPECT_TRUE(has_size(w, 1000, 600)) << size_of(w).width << "x" << size_of(w).height;

    EXPECT_EQ(ctl(w, {{"op", "fullscreen"}}), "ok:null");
    ASSERT_TRUE(eventually([&] { return w.is_fullscreen().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "size"}, {"width", 800}, {"height", 500}}), "ok:null");
    EXPECT_FALSE(w.is_fullscreen().value_or(true));
    EXPECT_TRUE(has_size(w, 800, 500)) << size_of(w).width << "x" << size_of(w).height;
}

TEST_F(Windows, EachOperation) {
    auto w = window("tavro-battle-ops");
    EXPECT_EQ(ctl(w, {{"op", "ontop"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return w.is_always_on_top().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "notontop"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return !w.is_always_on_top().value_or(true); }));
    EXPECT_EQ(ctl(w, {{"op", "frameless"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return !w.is_decorated().value_or(true); }));
    EXPECT_EQ(ctl(w, {{"op", "framed"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return w.is_decorated().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "maximize"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return w.is_maximized().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "minimize"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return w.is_minimized().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "front"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return !w.is_minimized().value_or(true) && w.is_focused().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "fullscreen"}}), "ok:null");
    EXPECT_TRUE(eventually([&] { return w.is_fullscreen().value_or(false); }));
    EXPECT_EQ(ctl(w, {{"op", "close"}}), "ok:null");
    EXPECT_TRUE(eventually([] { return !g_app.get_window("tavro-battle-ops"); }));
    // A handle of a closed window answers the framework's failure.
    auto after = ctl(w, {{"op", "maximize"}});
    EXPECT_EQ(after.rfind("err:", 0), 0u) << after;
}

TEST_F(Windows, UnknownOperations) {
    auto w = window("private-unknown");
    for (const char* op : {"Size", "FRONT", "restore", "unmaximize", "show", "hide", "", " size", "size "})
        EXPECT_EQ(ctl(w, {{"op", op}}), "err:tavro_window_ctl: unknown op") << '"' << op << '"';
    EXPECT_EQ(ctl(w, {{"op", 5}}),
              "err:invalid args `op` for command `tavro_window_ctl`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(ctl(w, {{"op", "size"}, {"width", "wide"}}),
              "err:invalid args `width` for command `tavro_window_ctl`: invalid type: string \"wide\", expected f64");
    EXPECT_TRUE(has_size(w, 900, 700));
}

// A spawned command gives control back before its answer: with the event loop held up, the window
// cannot be built, yet the handler has returned.
TEST_F(Windows, OpenReturnsBeforeItsAnswer) {
    std::latch release(1);
    std::thread blocker([&] { (void)weft::run_on_main([&] { release.wait(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto first = tavro::test::call("tavro_open_window", {{"url", kPanelPage}, {"label", "first"}}, g_app);
    auto second = tavro::test::call("tavro_open_window", {{"url", kPanelPage}, {"label", "second"}}, g_app);
    EXPECT_TRUE(first.handled);
    EXPECT_TRUE(second.handled);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(first.box->now(), "");
    EXPECT_EQ(second.box->now(), "");
    release.count_down();
    blocker.join();
    EXPECT_EQ(first.box->wait(), "ok:null");
    EXPECT_EQ(second.box->wait(), "ok:null");
    EXPECT_TRUE(g_app.get_window("first"));
    EXPECT_TRUE(g_app.get_window("second"));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    weft::Context context;
    context.assets = std::make_unique<NoAssets>();
    context.config.product_name = "window-tests";
    context.config.identifier = "io.tavro.test.windows";
    int rc = 1;
    std::thread tests;
    auto ran = weft::Builder()
                   .setup([&](weft::App& app) {
                       g_app = app;
                       weft::WindowSpec keeper;  // keeps the loop alive while test windows close
                       keeper.label = "keeper";
                       keeper.url = "about:blank";
                       keeper.inner_size = {400, 300};
                       auto built = app.build_window(std::move(keeper));
                       if (!built) return weft::Status(weft::fail(built.error()));
                       tests = std::thread([&] {
                           rc = RUN_ALL_TESTS();
                           g_app.exit(rc);
                       });
                       return weft::Status{};
                   })
                   .invoke_handler(tavro::invoke_handler)
                   .run(std::move(context));
    if (tests.joinable()) tests.join();
    if (!ran) {
        std::fprintf(stderr, "window tests: %s\n", ran.error().c_str());
        return 1;
    }
    return rc;
}
