// The tray plugin: an icon made, changed and removed, read from its item on the session bus with
// gdbus; clicks on its menu and on the icon reach the page.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <functional>
#include <thread>

#include "builtins.hpp"

using namespace weft_test;

namespace {

// The tray's id is "weft-test-tray". D-Bus object paths allow no hyphens, hence the underscores.
constexpr const char* item = "/org/ayatana/NotificationItem/weft_test_tray";

// Declared ahead because `item_owner` calls it. The default for `args` stands here and may not be
// repeated at the definition.
std::string gdbus(const std::string& name, const std::string& path, const std::string& method, const std::string& args = "");

// The bus name that holds the item, once the indicator has exported it (it does so asynchronously).
std::string item_owner() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const std::string names =
            gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames");
        // Searches for a quote followed by a colon, which picks out unique connection names and
        // passes over well-known ones. For `':1.42'` with the opening quote at 10, the closing one
        // is at 16, and 16 - 10 - 1 = 5 characters give ":1.42".
        for (auto at = names.find("':"); at != std::string::npos; at = names.find("':", at + 1)) {
            const std::string name = names.substr(at + 1, names.find('\'', at + 1) - at - 1);
            // Each connection is asked for the item's Id, and empty output counts as a no. The
            // two-second limit in `gdbus` keeps a connection that does not answer from using up
            // the whole wait.
            if (!gdbus(name, item, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem Id").empty())
                return name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// Waits until `fn` answers true (20 s at most).
bool eventually(const std::function<bool()>& fn) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tried at least once, and the time is checked only between tries, so a slow
    // `fn` can run past the limit.
    while (!fn()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// `args` is inserted as it stands, so quoting is up to the caller, as in `0 -1 '@as []'`.
std::string gdbus(const std::string& name, const std::string& path, const std::string& method, const std::string& args) {
    // "--" ends gdbus's options, so a negative number is an argument.
    return run_command("gdbus call --session --timeout 2 --dest " + name + " --object-path " + path + " --method " + method +
                       " -- " + args);
}

// A string property of the item: gdbus prints "(<'value'>,)".
std::string property(const std::string& name, const char* prop) {
    std::string out = gdbus(name, item, "org.freedesktop.DBus.Properties.Get", std::string("org.kde.StatusNotifierItem ") + prop);
    auto open = out.find("<'"), close = out.rfind("'>");
    return open == std::string::npos || close == std::string::npos ? "<none: " + out + ">" : out.substr(open + 2, close - open - 2);
}

// Width, height and the first pixel (0xRRGGBBAA) of a PNG file.
std::tuple<int, int, std::uint32_t> picture(const std::string& path) {
    GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!p) return {0, 0, 0};
    const guint8* px = gdk_pixbuf_read_pixels(p);
    // Needs a picture with an alpha channel, as the fourth byte is read as alpha. Red 255, 0, 0,
    // 255 gives 0xff0000ff. The first byte is widened before the shift because 255 << 24 does not
    // fit an int. All this is read before the unref, since the pixels belong to `p`.
    std::tuple<int, int, std::uint32_t> out{gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p),
                                            std::uint32_t(px[0]) << 24 | px[1] << 16 | px[2] << 8 | px[3]};
    g_object_unref(p);
    return out;
}

// The payload of a "step" event names the function to run, and its result is reported under the
// same name. Later scripts on the page add the functions to `steps`. "listening" is reported only
// once the listener is registered.
const char* steps_script = R"(<script>
const steps = {};
weft.event.listen('step', async (e) => { report(e.payload, await steps[e.payload]()); }).then(() => report('listening', 'yes'));
</script>)";

}  // namespace

TEST(Tray, MadeChangedClickedAndRemovedOnTheBus) {
    Reports reports;
    const std::string dir = g_dir_make_tmp("weft-tray-XXXXXX", nullptr);
    // The temporary folder is passed to the page as a script constant between the two script
    // blocks. The pixel arrays match their sizes: 4 pixels of 4 values make 16 for the 2 by 2
    // icon, 9 make 36 for the 3 by 3 one.
    const std::string page = call_script() + steps_script + "<script>const dir = '" + dir + "';</script>" + R"(<script>
const { TrayIcon } = weft.tray;
let tray, menu;
steps.make = async () => {
  menu = await weft.menu.Menu.new({ items: [{ id: 'show', text: 'Show', action: (id) => report('menuclick', id) }] });
  tray = await TrayIcon.new({ id: 'weft-test-tray', title: 'First', tooltip: 'Tip',
    icon: { rgba: Array(4).fill([255, 0, 0, 255]).flat(), width: 2, height: 2 }, action: (e) => report('trayclick', e) });
  return { rid: tray.rid, id: tray.id, dup: await show(TrayIcon.new({ id: 'weft-test-tray' })) };
};
steps.change = async () => {
  const blue = await weft.image.Image.new(Array(9).fill([0, 0, 255, 255]).flat(), 3, 3);
  return {
    title: await show(tray.setTitle('Second')),
    visible: await show(tray.setVisible(false)),
    dir: await show(tray.setTempDirPath(dir)),
    icon: await show(tray.setIcon(blue)),
    menu: await show(tray.setMenu(menu)),
    tooltip: await show(tray.setTooltip('Tip 2')),
    left: await show(tray.setShowMenuOnLeftClick(false)),
    template: await show(tray.setIconAsTemplate(true)),
    relative: await call('plugin:tray|set_temp_dir_path', { rid: tray.rid, path: 'relative/dir' }),
    notMenu: await call('plugin:tray|set_menu', { rid: tray.rid, menu: blue.rid }),
    got: await call('plugin:tray|get_by_id', { id: 'weft-test-tray' }),
    blue: blue.rid,
  };
};
steps.remove = async () => ({
  removed: await show(TrayIcon.removeById('weft-test-tray')),
  after: await call('plugin:tray|get_by_id', { id: 'weft-test-tray' }),
  again: await call('plugin:tray|remove_by_id', { id: 'weft-test-tray' }),
  closed: await show(tray.setTitle('x')),
});
</script>)";
    auto ctx = make_context({{"/tray.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        ASSERT_TRUE(app.build_window(page_window("main", "tray.html")).has_value());
        // An event emitted before the listener exists would be lost and the step would never
        // report, so this wait has to come before the first `emit`.
        ASSERT_EQ(reports.first("listening"), "yes");
        app.emit("step", "make");
        // Parsing without exceptions turns an error text or an empty report into a value that is
        // no object. The next assertion then fails and prints what came instead.
        auto made = weft::Json::parse(reports.first("make"), nullptr, false);
        ASSERT_TRUE(made.is_object()) << reports.first("make");
        EXPECT_EQ(made["id"], "weft-test-tray");
        EXPECT_EQ(made["dup"], "err:a tray icon with the id `weft-test-tray` already exists");
        const std::string bus = item_owner();
        ASSERT_FALSE(bus.empty()) << "the item did not appear on the bus";
        EXPECT_EQ(property(bus, "Id"), "weft-test-tray");
        EXPECT_EQ(property(bus, "Title"), "First");
        EXPECT_EQ(property(bus, "Status"), "Active");
        const std::string first_icon = property(bus, "IconName");
        // `rfind` from position 0 compared with 0 tests for a prefix. The icon's name is the path
        // of a picture file, at first in the application's folder under the user's runtime
        // directory.
        EXPECT_EQ(first_icon.rfind(std::string(g_get_user_runtime_dir()) + "/io.weft.test/", 0), 0u) << first_icon;
        EXPECT_EQ(picture(first_icon), std::make_tuple(2, 2, 0xff0000ffu));

        app.emit("step", "change");
        auto changed = weft::Json::parse(reports.first("change"), nullptr, false);
        ASSERT_TRUE(changed.is_object()) << reports.first("change");
        for (const char* k : {"title", "visible", "dir", "icon", "menu", "tooltip", "left", "template"})
            EXPECT_EQ(changed[k], "ok:null") << k;
        EXPECT_EQ(changed["relative"], "err:the folder for tray icons must be an absolute path");
        // `blue.rid` belongs to an existing image, so this checks the kind of the resource and not
        // just whether the id is known.
        EXPECT_EQ(changed["notMenu"], "err:resource id " + changed["blue"].dump() + " is not a menu");
        const std::string rid = made["rid"].dump();
        // Asking by id gives the same resource id as at creation and the values set in this step,
        // so the changes were made to the one tray and not to a new one.
        EXPECT_EQ(changed["got"], "ok:{\"id\":\"weft-test-tray\",\"rid\":" + rid +
                                      ",\"title\":\"Second\",\"tooltip\":\"Tip 2\",\"visible\":false}");
        EXPECT_EQ(property(bus, "Title"), "Second");
        // Hiding the icon leaves the item on the bus and only changes its status from Active to
        // Passive, which is why its properties can still be read here.
        EXPECT_EQ(property(bus, "Status"), "Passive");
        const std::string second_icon = property(bus, "IconName");
        // The page awaits its calls in order and sets the folder before the icon, so the new
        // picture must already be in that folder.
        EXPECT_EQ(second_icon.rfind(dir + "/", 0), 0u) << second_icon;
        EXPECT_EQ(picture(second_icon), std::make_tuple(3, 3, 0x0000ffffu));
        EXPECT_FALSE(g_file_test(first_icon.c_str(), G_FILE_TEST_EXISTS));  // the old picture is gone
        std::string layout;
        // Asked repeatedly until the entry appears. `layout` keeps the last reply, both for the
        // failure message and for finding the entry's id below.
        EXPECT_TRUE(eventually([&] {
            layout = gdbus(bus, std::string(item) + "/Menu", "com.canonical.dbusmenu.GetLayout", "0 -1 '@as []'");
            return layout.find("'label': <'Show'>") != std::string::npos;
        })) << layout;

        // A click on the menu's item, then on the icon itself.
        const auto id_at = layout.find("[<(");
        ASSERT_NE(id_at, std::string::npos) << layout;
        // The first child in the reply starts with `[<(` followed by its id. Skipping these three
        // characters lets `atoi` read the digits and stop at the comma, so `[<(7, {` gives 7.
        const std::string item_id = std::to_string(std::atoi(layout.c_str() + id_at + 3));
        gdbus(bus, std::string(item) + "/Menu", "com.canonical.dbusmenu.Event", item_id + " clicked '<0>' 0");
        EXPECT_EQ(reports.first("menuclick"), "show");
        // The menu on left click was switched off in the change step, so activating the icon is
        // expected to reach the page's `action` as a click.
        gdbus(bus, item, "org.kde.StatusNotifierItem.Activate", "10 10");
        EXPECT_EQ(reports.first("trayclick"),
                  "{\"button\":\"Left\",\"id\":\"weft-test-tray\",\"rid\":" + rid + ",\"type\":\"Click\"}");

        app.emit("step", "remove");
        auto removed = weft::Json::parse(reports.first("remove"), nullptr, false);
        ASSERT_TRUE(removed.is_object()) << reports.first("remove");
        EXPECT_EQ(removed["removed"], "ok:null");
        // A lookup of a missing id answers null, while removing it a second time is an error. The
        // page's old `tray` object also stops working, as its resource id went with the icon.
        EXPECT_EQ(removed["after"], "ok:null");
        EXPECT_EQ(removed["again"], "err:no tray icon with the id `weft-test-tray`");
        EXPECT_EQ(removed["closed"], "err:unknown resource id " + rid);
        // The item leaves the bus some time after the page has its answer, so this waits until its
        // Id can no longer be read.
        EXPECT_TRUE(eventually([&] { return property(bus, "Id").rfind("<none", 0) == 0; }));
        EXPECT_FALSE(g_file_test(second_icon.c_str(), G_FILE_TEST_EXISTS));
    });
    // Removes the folder only if it is empty, so the tray must have deleted its picture by now. It
    // is reached even when an assertion inside the lambda fails, because that returns from the
    // lambda alone.
    g_rmdir(dir.c_str());
}
