// Menus on screen: a window's menu bar above its webview with working accelerators, the
// application's menu in later windows, a pop-up clicked with the real pointer, and a navigation
// that takes the old document's menus and images with it.
#include <gtest/gtest.h>

#include <thread>

#include "builtins.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

// The height of the window's menu bar, or -1 without one.
int bar_height(weft::WebviewWindow& w) {
    // Stays -1 if the window is closed, has no box or has no menu bar among the box's children, so
    // a height above 0 means a bar that has been laid out.
    int height = -1;
    auto impl = w.impl();
    (void)weft::run_on_main([&] {
        if (impl->closed || !impl->box) return;
        GList* kids = gtk_container_get_children(GTK_CONTAINER(impl->box));
        for (GList* k = kids; k; k = k->next)
            if (GTK_IS_MENU_BAR(k->data)) height = gtk_widget_get_allocated_height(GTK_WIDGET(k->data));
        // The list is the caller's to free, but the widgets in it still belong to the box.
        g_list_free(kids);
    });
    return height;
}

// The condition is tried before the clock is read, so it runs at least once, and it runs on the
// calling thread. Use it for states that no report announces, such as focus or a window appearing.
bool wait_for(const std::function<bool()>& fn, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fn()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The page does what the test names in a "step" event, then reports under that name.
const char* steps_script = R"(<script>
const steps = {};
weft.event.listen('step', async (e) => { report(e.payload, await steps[e.payload]()); }).then(() => report('listening', 'yes'));
const resized = async (from) => {
  for (let i = 0; i < 250 && innerHeight === from; i++) await new Promise((r) => setTimeout(r, 20));
  return innerHeight;
};
</script>)";

// Returns one id per output line. Blank lines are skipped, and a last line without a newline still
// counts: "12\n34" gives "12" and "34".
std::vector<std::string> visible_windows() {
    std::vector<std::string> out;
    std::string text = run_command("xdotool search --onlyvisible --name .*");
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// X, Y, WIDTH and HEIGHT of a window.
std::map<std::string, int> geometry(const std::string& id) {
    // A key that is not found stays out of the map. A caller reading it with [] gets 0, which
    // makes a vanished window fail a size check instead of raising an error.
    std::map<std::string, int> geo;
    const std::string shell = run_command("xdotool getwindowgeometry --shell " + id);
    for (const char* k : {"X", "Y", "WIDTH", "HEIGHT"}) {
        // The newline in front ties the key to the start of a line, so it cannot match inside
        // another word.
        auto at = shell.find(std::string("\n") + k + "=");
        // The 2 skips the newline and the '=': for "\nWIDTH=200" the number starts 5 + 2
        // characters after the match.
        if (at != std::string::npos) geo[k] = std::atoi(shell.c_str() + at + std::strlen(k) + 2);
    }
    return geo;
}

}  // namespace

// Each emitted step makes the page act and report under the step's name. Since first() gives the
// earliest value of a name, each step here is run only once.
TEST(MenuWindow, BarShrinksTheWebviewAndItsAcceleratorClicks) {
    Reports reports;
    // The page notes its inner height, sets the menu, then looks again every 20 ms for up to 5
    // seconds, because the webview is resized some time after the call has answered.
    const std::string page = call_script() + steps_script + R"(<script>
const { Menu } = weft.menu;
steps.bar = async () => {
  const before = innerHeight;
  const m = await Menu.new({ items: [{ text: 'File', items: [
    { id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+Shift+S', action: (id) => report('clicked', id) }] }] });
  const set = await show(m.setAsWindowMenu());
  return { before, after: await resized(before), set };
};
steps.app = async () => show(Menu.new({ items: [{ text: 'App' }] }).then((m) => m.setAsAppMenu()));
steps.height = async () => innerHeight;
</script>)";
    auto ctx = make_context({{"/bar.html", page}, {"/blank.html", "blank"}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(page_window("main", "bar.html", {640, 480}));
        ASSERT_TRUE(w.has_value());
        // The page reports this once its listener is registered; a step emitted earlier would find
        // nobody listening and its report would never come.
        ASSERT_EQ(reports.first("listening"), "yes");
        EXPECT_EQ(bar_height(*w), -1);
        app.emit("step", "bar");
        auto bar = weft::Json::parse(reports.first("bar"), nullptr, false);
        ASSERT_TRUE(bar.is_object()) << reports.first("bar");
        EXPECT_EQ(bar["set"], "ok:null");
        const int height = bar_height(*w);
        ASSERT_GT(height, 0);
        // The webview must lose exactly the height of the bar: with a bar of 25 pixels, an inner
        // height of 480 becomes 455.
        EXPECT_EQ(bar["before"].get<int>() - bar["after"].get<int>(), height) << bar.dump();

        // The accelerator works while the window has the focus.
        ASSERT_TRUE(w->set_focus().has_value());
        // Focus arrives some time after it is asked for, and the key press below goes to whichever
        // window has it.
        ASSERT_TRUE(wait_for([&] { return w->is_focused().value_or(false); }));
        run_command("xdotool key ctrl+shift+s");
        EXPECT_EQ(reports.first("clicked"), "save");

        // Parked off screen while hidden and back, the bar and the webview keep their sizes.
        ASSERT_TRUE(w->hide().has_value());
        ASSERT_TRUE(w->show().has_value());
        EXPECT_EQ(bar_height(*w), height);
        app.emit("step", "height");
        // The page sends a number as its JSON text, so it is compared with the dumped number, for
        // example "455" with "455".
        EXPECT_EQ(reports.first("height"), bar["after"].dump());

        // The application's menu: every window without a menu of its own, later ones too.
        app.emit("step", "app");
        EXPECT_EQ(reports.first("app"), "ok:null");
        // This window is built after the application's menu was set. Its page runs no script, so
        // the bar is watched from the native side.
        auto later = app.build_window(page_window("granted-later", "blank.html"));
        ASSERT_TRUE(later.has_value());
        EXPECT_TRUE(wait_for([&] { return bar_height(*later) > 0; }));
        EXPECT_EQ(bar_height(*w), height);  // its own menu stays
    });
}

// The pop-up is found from outside, as a new window on the display, and clicked through the
// pointer, so the whole way from the screen back to the page's action is covered.
TEST(MenuWindow, PopupOpensAMenuWindowWhoseClickReachesThePage) {
    Reports reports;
    const std::string page = call_script() + steps_script + R"(<script>
steps.popup = async () => {
  const m = await weft.menu.Menu.new({ items: [
    { id: 'first', text: 'First', action: (id) => report('clicked', id) },
    { id: 'second', text: 'Second', action: (id) => report('clicked', id) }] });
  return show(m.popup({ x: 40, y: 30 }));
};
</script>)";
    auto ctx = make_context({{"/popup.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(page_window("main", "popup.html"));
        ASSERT_TRUE(w.has_value());
        ASSERT_EQ(reports.first("listening"), "yes");
        ASSERT_TRUE(w->set_focus().has_value());
        ASSERT_TRUE(wait_for([&] { return w->is_focused().value_or(false); }));
        // Taken before the menu opens; a window missing from this list is what marks the pop-up as
        // new.
        const auto before = visible_windows();
        app.emit("step", "popup");
        // The call answers while the menu is still open, without waiting for a choice. The menu
        // window may not be on screen yet, hence the polling that follows.
        ASSERT_EQ(reports.first("popup"), "ok:null");
        // The menu window: a new visible window of some size (GTK also maps 1 x 1 helpers).
        std::string popup;
        std::map<std::string, int> geo;
        ASSERT_TRUE(wait_for([&] {
            for (const auto& id : visible_windows()) {
                if (std::find(before.begin(), before.end(), id) != before.end()) continue;
                auto g = geometry(id);
                if (g["WIDTH"] > 10 && g["HEIGHT"] > 10) popup = id, geo = g;
            }
            return !popup.empty();
        })) << "no menu window appeared";
        // The first of its two items lies in its top quarter.
        const int x = geo["X"] + geo["WIDTH"] / 2, y = geo["Y"] + geo["HEIGHT"] / 4;
        run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
        // The click lands wherever the pointer is, so the move has to come first.
        run_command("xdotool click 1");
        EXPECT_EQ(reports.first("clicked"), "first");
        // After the choice the menu has to close, which is seen by its id leaving the list of
        // visible windows.
        EXPECT_TRUE(wait_for([&] {
            auto now = visible_windows();
            return std::find(now.begin(), now.end(), popup) == now.end();
        }));
    });
}

// The first page makes an image and a menu and reports their ids; the second, in the same window,
// tries to use them. Both must be unknown there, and the bar must be gone.
TEST(MenuWindow, NavigationTakesTheOldDocumentsIdsAndBar) {
    Reports reports;
    const std::string first = call_script() + R"(<script>
(async () => {
  const img = await weft.image.Image.new([0, 0, 0, 255], 1, 1);
  const m = await weft.menu.Menu.new({ items: [{ text: 'Gone' }] });
  await m.setAsWindowMenu();
  report('made', { img: img.rid, menu: m.rid });
})();
</script>)";
    // The ids come in through the query string, since nothing in the first page's script survives
    // the navigation.
    const std::string second = call_script() + R"(<script>
(async () => {
  const q = new URLSearchParams(location.search);
  report('after', {
    img: await call('plugin:image|size', { rid: Number(q.get('img')) }),
    menu: await call('plugin:menu|items', { rid: Number(q.get('menu')) }),
  });
})();
</script>)";
    auto ctx = make_context({{"/first.html", first}, {"/second.html", second}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(page_window("main", "first.html"));
        ASSERT_TRUE(w.has_value());
        auto made = weft::Json::parse(reports.first("made"), nullptr, false);
        ASSERT_TRUE(made.is_object()) << reports.first("made");
        // The bar has to be seen before navigating, or its absence at the end would prove nothing.
        EXPECT_TRUE(wait_for([&] { return bar_height(*w) > 0; }));
        const std::string img = made["img"].dump(), menu = made["menu"].dump();
        ASSERT_TRUE(w->navigate(weft::app_url("second.html?img=" + img + "&menu=" + menu)).has_value());
        auto after = weft::Json::parse(reports.first("after"), nullptr, false);
        // The expected text holds the very id the first page was given, so a failure for some
        // other reason does not pass.
        EXPECT_EQ(after.value("img", ""), "err:unknown resource id " + img);
        EXPECT_EQ(after.value("menu", ""), "err:unknown resource id " + menu);
        // No waiting here: by the time the second page has reported, the old document's bar must
        // already be gone.
        EXPECT_EQ(bar_height(*w), -1);
    });
}
