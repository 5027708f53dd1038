// The menu plugin: a menu built, changed and read back; its refusals; the default menu.
#include <gtest/gtest.h>

#include "builtins.hpp"

using namespace weft_test;

// One page builds a menu, changes it step by step and records each answer. The order matters,
// since later cases depend on what the earlier ones left in the menu.
TEST(Menu, BuiltChangedAndReadBack) {
    Reports reports;
    // The root menu is built as a c, then sub a c, then sub sep i a c, because the insert at 1
    // puts its two items there in the order given. Removing sep and then position 0 leaves i a c,
    // the 3 items the refused insert at 99 reports. Closing the icon's handle does not take it out
    // of the menu: items() still lists it, and the fresh handle from there answers its text.
    const std::string page = call_script() + R"(<script>
(async () => {
  const { Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem } = weft.menu;
  const ids = async (m) => (await m.items()).map((i) => i.kind + ':' + i.id).join(' ');
  const r = {};
  const m = await Menu.new({ id: 'root' });
  const a = await MenuItem.new({ id: 'a', text: 'A' });
  const c = await CheckMenuItem.new({ id: 'c', text: 'C', checked: true, accelerator: 'CmdOrCtrl+Shift+S' });
  const sub = await Submenu.new({ id: 'sub', text: 'Sub', items: [{ id: 's1', text: 'S1' }] });
  const sep = await PredefinedMenuItem.new({ id: 'sep', item: 'Separator' });
  const icon = await IconMenuItem.new({ id: 'i', text: 'I', icon: { rgba: [255, 0, 0, 255], width: 1, height: 1 } });
  await m.append([a, c]);
  await m.prepend(sub);
  await m.insert([sep, icon], 1);
  r.order = await ids(m);
  await a.setText('A2');
  r.text = await show(a.text());
  r.enabledBefore = await show(a.isEnabled());
  await a.setEnabled(false);
  r.enabledAfter = await show(a.isEnabled());
  r.checkedBefore = await show(c.isChecked());
  await c.setChecked(false);
  r.checkedAfter = await show(c.isChecked());
  r.accel = await show(c.setAccelerator('Alt+F4'));
  r.accelOff = await show(c.setAccelerator(null));
  r.setIcon = await show(icon.setIcon(null));
  r.nested = await show(m.get('s1').then((i) => i.kind + ':' + i.id + ':' + i.constructor.name));
  r.noSuch = await show(m.get('nope'));
  r.subText = await show(sub.text());
  await m.remove(sep);
  r.removed = await ids(m);
  r.removedAt = await show(m.removeAt(0).then((i) => i.id));
  r.afterRemoveAt = await ids(m);
  r.pastEnd = await show(m.removeAt(9));
  await icon.close();
  r.closedButHeld = await ids(m);
  r.reopened = await show((await m.items())[0].text());
  r.predefinedText = await show(PredefinedMenuItem.new({ item: 'SelectAll' }).then((p) => p.text()));
  const d = await Menu.default();
  r.defaultMenu = (await Promise.all((await d.items()).map((i) => i.text()))).join(',');

  // Refusals.
  r.badAccel = await show(a.setAccelerator('Ctrl+Nope'));
  r.emptyPart = await show(a.setAccelerator('Shift+'));
  r.onlyMods = await show(a.setAccelerator('Ctrl+Shift'));
  r.badMod = await show(a.setAccelerator('Hyper+K'));
  r.notCheck = await call('plugin:menu|is_checked', { rid: a.rid });
  r.menuInMenu = await show(m.append(d));
  r.selfLoop = await show(sub.append(sub));
  r.loop = await call('plugin:menu|append', { rid: sub.rid, items: [m.rid] });
  r.pastInsert = await show(m.insert(a, 99));
  r.badKind = await call('plugin:menu|new', { kind: 'Radio' });
  r.badPredefined = await call('plugin:menu|new', { kind: 'Predefined', options: { item: 'Nope' } });
  r.notInMenu = await show(sub.remove(c));
  r.notMenu = await call('plugin:menu|items', { rid: a.rid });
  r.popupItem = await call('plugin:menu|popup', { rid: a.rid });
  r.badAt = await call('plugin:menu|popup', { rid: m.rid, at: { x: 1e300, y: 0 } });
  r.windowMenuSub = await call('plugin:menu|set_as_window_menu', { rid: sub.rid });
  r.otherWindow = await call('plugin:menu|set_as_window_menu', { rid: m.rid, window: 'nobody' });
  r.nsapp = await show(m.setAsWindowsMenuForNSApp());
  r.help = await show(m.setAsHelpMenuForNSApp());
  report('menu', { r, a: a.rid, c: c.rid, m: m.rid, sub: sub.rid });
})();
</script>)";
    // The empty list is enough because the menu commands are among the built-in keys.
    auto ctx = make_context({{"/menu.html", page}}, reports, {});
    // The body runs beside the loop, so it can block in first() while the page works through its
    // calls.
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        ASSERT_TRUE(app.build_window(page_window("main", "menu.html")).has_value());
        auto all = weft::Json::parse(reports.first("menu"), nullptr, false);
        ASSERT_TRUE(all.is_object()) << reports.first("menu");
        const auto& r = all["r"];
        // Resource ids are handed out at run time, so the page reports the ones that appear in
        // messages and the expected texts are put together from them. A missing id makes get<int>
        // throw, which run_app turns into a failure of this test.
        const std::string a = std::to_string(all["a"].get<int>()), m = std::to_string(all["m"].get<int>()),
                          sub = std::to_string(all["sub"].get<int>()), c = std::to_string(all["c"].get<int>());
        // Several refusals look alike but differ in cause. An accelerator can fail for an unknown
        // key, an empty part after '+', modifiers alone or an unknown modifier. A submenu added to
        // itself is a loop, while the root menu is refused inside the submenu by its kind. The
        // item c sits in the root, so removing it from the submenu names both ids. The x of 1e300
        // is a valid JSON number, yet it is refused with the same message as a malformed position.
        const std::map<std::string, std::string> want = {
            {"order", "Submenu:sub Predefined:sep Icon:i MenuItem:a Check:c"},
            {"text", "ok:\"A2\""},
            {"enabledBefore", "ok:true"},
            {"enabledAfter", "ok:false"},
            {"checkedBefore", "ok:true"},
            {"checkedAfter", "ok:false"},
            {"accel", "ok:null"},
            {"accelOff", "ok:null"},
            {"setIcon", "ok:null"},
            {"nested", "ok:\"MenuItem:s1:MenuItem\""},
            {"noSuch", "ok:null"},
            {"subText", "ok:\"Sub\""},
            {"removed", "Submenu:sub Icon:i MenuItem:a Check:c"},
            {"removedAt", "ok:\"sub\""},
            {"afterRemoveAt", "Icon:i MenuItem:a Check:c"},
            {"pastEnd", "ok:null"},
            {"closedButHeld", "Icon:i MenuItem:a Check:c"},
            {"reopened", "ok:\"I\""},
            {"predefinedText", "ok:\"Select All\""},
            {"defaultMenu", "File,Edit,View,Window,Help"},
            {"badAccel", "err:invalid accelerator `Ctrl+Nope`: `Nope` is not a key"},
            {"emptyPart", "err:invalid accelerator `Shift+`: an empty part"},
            {"onlyMods", "err:invalid accelerator `Ctrl+Shift`: it has no key"},
            {"badMod", "err:invalid accelerator `Hyper+K`: `Hyper` is not a modifier"},
            {"notCheck", "err:resource id " + a + " is not a check menu item"},
            {"selfLoop", "err:a menu cannot contain itself"},
            {"loop", "err:resource id " + m + " is a menu; only items and submenus go into a menu"},
            {"pastInsert", "err:position 99 is past the end of the menu (3 items)"},
            {"badKind", "err:invalid args `kind` for command `plugin:menu|new`: unknown menu item kind `Radio`"},
            {"badPredefined", "err:unknown predefined menu item `Nope`"},
            {"notInMenu", "err:item " + c + " is not in menu " + sub},
            {"notMenu", "err:resource id " + a + " is not a menu or a submenu"},
            {"popupItem", "err:resource id " + a + " is not a menu or a submenu"},
            {"badAt", "err:invalid args `at` for command `plugin:menu|popup`: expected an object with x and y"},
            {"windowMenuSub", "err:resource id " + sub + " is not a menu"},
            {"otherWindow", "err:window not found"},
            {"nsapp", "ok:null"},
            {"help", "ok:null"},
        };
        // pastEnd and noSuch expect "ok:null": removing past the end and looking up an unknown id
        // are answers, not errors, whereas inserting past the end is refused.
        for (const auto& [k, v] : want) EXPECT_EQ(r.value(k, "<none>"), v) << k;
        // The id of the default menu is not among those the page reports, so the message is
        // checked by its start here and by its remaining words below, leaving out the number
        // between them.
        EXPECT_EQ(r.value("menuInMenu", "").rfind("err:resource id ", 0), 0u) << r.value("menuInMenu", "");
        EXPECT_NE(r.value("menuInMenu", "").find("is a menu; only items and submenus go into a menu"), std::string::npos);
    });
}
