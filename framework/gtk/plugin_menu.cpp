// The menu plugin: menus, submenus and their items as a model of the page's document, read and
// changed by id; the windows' bars, tray menus and pop-ups are rebuilt from it.
#include <algorithm>

#include "app_impl.hpp"
#include "plugins.hpp"
#include "resources.hpp"
#include "plugin_args.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

using ItemPtr = std::shared_ptr<MenuItem>;

// Predefined items; the last four belong to another platform's application menu and show nowhere here.
constexpr std::string_view predefined_names[] = {"Separator", "Copy",       "Cut",   "Paste",     "SelectAll",
                                                 "Undo",      "Redo",       "Minimize", "Maximize", "Fullscreen",
                                                 "Hide",      "CloseWindow", "Quit",  "About",     "Services",
                                                 "HideOthers", "ShowAll",   "BringAllToFront"};

// The label for a predefined item created without a text. Names not listed here serve as their own
// label, so `Copy` gives `Copy`; `About` adds the package name.
std::string default_text(std::string_view name, const AppImpl& app) {
    if (name == "SelectAll") return "Select All";
    if (name == "Fullscreen") return "Toggle Full Screen";
    if (name == "CloseWindow") return "Close Window";
    if (name == "About") return "About " + app.context.package.name;
    if (name == "HideOthers") return "Hide Others";
    if (name == "ShowAll") return "Show All";
    if (name == "BringAllToFront") return "Bring All to Front";
    if (name == "Separator") return "";
    return std::string(name);
}

// The kind as the page sees it. A separator is reported as `Predefined`, the kind it was created
// with, so the split between the two stays internal.
const char* kind_name(ItemKind k) {
    switch (k) {
        case ItemKind::Menu: return "Menu";
        case ItemKind::Submenu: return "Submenu";
        case ItemKind::Normal: return "MenuItem";
        case ItemKind::Check: return "Check";
        case ItemKind::Icon: return "Icon";
        case ItemKind::Separator:
        case ItemKind::Predefined: return "Predefined";
    }
    return "MenuItem";
}

// No text maps to ItemKind::Separator: make_item sets that kind when a predefined item is named
// `Separator`.
std::optional<ItemKind> kind_of(std::string_view k) {
    if (k == "Menu") return ItemKind::Menu;
    if (k == "Submenu") return ItemKind::Submenu;
    if (k == "MenuItem") return ItemKind::Normal;
    if (k == "Check") return ItemKind::Check;
    if (k == "Icon") return ItemKind::Icon;
    if (k == "Predefined") return ItemKind::Predefined;
    return std::nullopt;
}

bool has_items(const MenuItem& m) { return m.kind == ItemKind::Menu || m.kind == ItemKind::Submenu; }

// The page may have closed an item's id while a menu still holds the item: reading it gives it back.
Json describe(Resources& r, const ItemPtr& item) {
    // The entry goes back under the same rid and with the item's recorded owner, so ids that the
    // page noted earlier name the same item again.
    if (!r.table.count(item->rid)) r.table.emplace(item->rid, Resources::Entry{item, item->owner, false});
    return Json{{"rid", item->rid}, {"id", item->id}, {"kind", kind_name(item->kind)}};
}

// Compares by pointer and searches all levels below `menu`, but not `menu` itself, so callers test
// that case separately. The recursion ends because Ctx::children refuses anything that would close
// a ring.
bool contains(const MenuItem& menu, const MenuItem* wanted) {
    for (const auto& child : menu.items)
        if (child.get() == wanted || contains(*child, wanted)) return true;
    return false;
}

// Searches depth first, and ids need not be unique: if a submenu holds an `x` and a later sibling
// of that submenu is also `x`, the one inside the submenu is found. `menu` itself is not
// considered.
ItemPtr find_by_id(const MenuItem& menu, const std::string& id) {
    for (const auto& child : menu.items) {
        if (child->id == id) return child;
        if (auto found = find_by_id(*child, id)) return found;
    }
    return nullptr;
}

// What the menu commands share while one call is served. It holds references only, so it must not
// outlive that call. Its methods turn ids from the page into items or windows, or into the error
// to reject with.
struct Ctx {
    AppImpl& app;
    WindowImpl& caller;
    Resources& r;
    const Request& req;

    // The id must be found for the calling window and must also name a menu item; the id of an
    // image, for example, fails the second test.
    Result<ItemPtr> item(std::uint64_t rid) {
        auto found = r.find(rid, caller);
        if (!found) return fail(found.error());
        auto* item = std::get_if<ItemPtr>(&*found);
        if (!item) return fail(unknown_kind_text(rid, "a menu or a menu item"));
        return *item;
    }
    Result<ItemPtr> menu(std::uint64_t rid) {
        auto m = item(rid);
        // The kind is looked at only when the lookup succeeded, so a failed lookup keeps its own
        // error.
        if (m && !has_items(**m)) return fail(unknown_kind_text(rid, "a menu or a submenu"));
        return m;
    }
    // Needs exactly `kind`: asked for ItemKind::Menu it refuses a submenu, which `menu` would
    // accept.
    Result<ItemPtr> of_kind(std::uint64_t rid, ItemKind kind, std::string_view what) {
        auto m = item(rid);
        if (m && (*m)->kind != kind) return fail(unknown_kind_text(rid, what));
        return m;
    }
    Result<std::shared_ptr<WindowImpl>> window(const std::optional<std::string>& label) {
        // Without a label the calling window is meant.
        if (!label) return caller.shared_from_this();
        auto w = app.find_window(*label);
        if (!w || w->closed) return fail("window not found");
        return w;
    }
    // The items to put into `menu`: ids of items or submenus of this document, none holding the menu.
    Result<std::vector<ItemPtr>> children(const ItemPtr& menu, const Json& list) {
        if (!list.is_array()) return fail(invalid_args_text("items", req.name, "expected an array of item ids"));
        // Collected apart from the menu, so one bad id in the list leaves the menu as it was.
        std::vector<ItemPtr> out;
        for (const auto& v : list) {
            if (!v.is_number_unsigned()) return fail(invalid_args_text("items", req.name, "expected an array of item ids"));
            auto child = item(v.get<std::uint64_t>());
            if (!child) return fail(child.error());
            if ((*child)->kind == ItemKind::Menu)
                return fail("resource id " + std::to_string((*child)->rid) + " is a menu; only items and submenus go into a menu");
            // If A holds B, adding A to B fails because `contains` finds B below A. Such a ring
            // would make every recursive walk endless, and its shared pointers would never be
            // released. The first test covers adding a menu directly to itself.
            if (menu && (child->get() == menu.get() || contains(**child, menu.get())))
                return fail("a menu cannot contain itself");
            out.push_back(*child);
        }
        return out;
    }
};

// Builds an item from the page's options and registers it as the last step, so a refused option
// leaves no half-made resource behind.
Result<ItemPtr> make_item(Ctx& ctx, ItemKind kind, const Json& o, std::optional<std::uint64_t> handler) {
    auto item = std::make_shared<MenuItem>();
    item->kind = kind;
    item->owner = owner_of(ctx.caller);
    item->handler = handler;
    const auto text_of = [&](const char* k) -> Result<std::optional<std::string>> {
        // Absent and null both mean "not given". `contains` must come first, because `[]` on a
        // const object is undefined for a missing key.
        if (!o.contains(k) || o[k].is_null()) return std::optional<std::string>();
        if (!o[k].is_string()) return fail(invalid_args_text(std::string("options.") + k, ctx.req.name, "expected a string"));
        return std::optional<std::string>(o[k].get<std::string>());
    };
    const auto flag_of = [&](const char* k, bool dflt) -> Result<bool> {
        if (!o.contains(k) || o[k].is_null()) return dflt;
        if (!o[k].is_boolean()) return fail(invalid_args_text(std::string("options.") + k, ctx.req.name, "expected a boolean"));
        return o[k].get<bool>();
    };
    auto id = text_of("id");
    auto text = text_of("text");
    auto enabled = flag_of("enabled", true);
    auto checked = flag_of("checked", false);
    auto accel = text_of("accelerator");
    // These three share one result type and can be checked in a loop; the two flags have another
    // and follow separately. With several bad options, the first in this order is the one
    // reported.
    for (auto* failed : {&id, &text, &accel})
        if (!*failed) return fail(failed->error());
    // Tests whether reading the option succeeded, not the flag: `enabled: false` passes here and
    // is stored below.
    if (!enabled) return fail(enabled.error());
    if (!checked) return fail(checked.error());
    item->text = text->value_or("");
    item->enabled = *enabled;
    // For kinds other than Check the option must still be a boolean, but its value is dropped.
    item->checked = kind == ItemKind::Check && *checked;
    // `*accel` is the optional and `**accel` its text, so this asks whether an accelerator was
    // given at all.
    if (*accel) {
        auto parsed = parse_accelerator(**accel);
        if (!parsed) return fail(parsed.error());
        item->accelerator = *parsed;
    }
    if (kind == ItemKind::Icon && o.contains("icon") && !o["icon"].is_null()) {
        auto icon = image_arg(ctx.r, ctx.caller, o["icon"]);
        if (!icon) return fail(icon.error());
        item->icon = *icon;
    }
    if (kind == ItemKind::Predefined) {
        auto name = text_of("item");
        if (!name) return fail(name.error());
        if (!*name) return fail(invalid_args_text("options.item", ctx.req.name, "a predefined item needs its name"));
        if (std::find(std::begin(predefined_names), std::end(predefined_names), **name) == std::end(predefined_names))
            return fail("unknown predefined menu item `" + **name + "`");
        item->predefined = **name;
        // `predefined` keeps the name while the kind changes, so code that switches on the kind
        // can tell separators from other predefined items.
        if (**name == "Separator") item->kind = ItemKind::Separator;
        // Applies only when no text was given: `{"item": "SelectAll"}` gets `Select All`, while an
        // explicit empty text stays empty.
        if (!*text) item->text = default_text(**name, ctx.app);
    }
    if (has_items(*item) && o.contains("items")) {
        // The new item is passed as the menu, but nothing can hold it yet, so only the checks on
        // the list and on the kind of each child can fail.
        auto kids = ctx.children(item, o["items"]);
        if (!kids) return fail(kids.error());
        item->items = std::move(*kids);
    }
    item->rid = ctx.r.add(item, item->owner, false);
    // The id falls back to the resource number, so it can be set only after `add`: rid 12 gives
    // `12`.
    item->id = id->value_or(std::to_string(item->rid));
    return item;
}

// For a predefined item `text` is its name in predefined_names, not its label. The result is used
// without a check, so callers must pass only names from that table; make_item fails on others.
ItemPtr make_child(Ctx& ctx, ItemKind kind, const std::string& text, std::vector<ItemPtr> items = {}) {
    Json o{{"text", text}};
    if (kind == ItemKind::Predefined) o = Json{{"item", text}};
    auto item = make_item(ctx, kind, o, std::nullopt);
    (*item)->items = std::move(items);
    return *item;
}

// File, Edit, View, Window and Help, with the predefined items this platform has.
ItemPtr default_menu(Ctx& ctx) {
    // Each call makes a separate item, so the two CloseWindow entries below have their own ids and
    // can be changed independently.
    auto p = [&](const char* name) { return make_child(ctx, ItemKind::Predefined, name); };
    auto sub = [&](const char* text, std::vector<ItemPtr> items) {
        return make_child(ctx, ItemKind::Submenu, text, std::move(items));
    };
    // Children are made before the submenu that holds them. The whole default menu registers 21
    // resources: 15 items, 5 submenus and the menu around them, though the page is told only the
    // last id.
    std::vector<ItemPtr> top = {
        sub("File", {p("CloseWindow"), p("Quit")}),
        sub("Edit", {p("Undo"), p("Redo"), p("Separator"), p("Cut"), p("Copy"), p("Paste"), p("SelectAll")}),
        sub("View", {p("Fullscreen")}),
        sub("Window", {p("Minimize"), p("Maximize"), p("Separator"), p("CloseWindow")}),
        sub("Help", {p("About")}),
    };
    return make_child(ctx, ItemKind::Menu, "", std::move(top));
}

// The last step of commands that alter the model: it rebuilds the views, then hands back `value`.
// Error paths return before it, so a refused call causes no rebuild.
Result<Json> changed(AppImpl& app, Json value = nullptr) {
    rebuild_views(app);
    return value;
}

// Adds `items` to `menu` at `at` (its end when unset).
Result<Json> add_items(Ctx& ctx, std::uint64_t rid, const Json& items, std::optional<std::uint64_t> at) {
    auto menu = ctx.menu(rid);
    if (!menu) return fail(menu.error());
    auto kids = ctx.children(*menu, items);
    if (!kids) return fail(kids.error());
    auto& list = (*menu)->items;
    // In a menu of 3 items, position 3 appends and 4 is refused. Everything is checked before the
    // insert, so a failure changes nothing. Several items keep their order, so prepending a and b
    // puts a first.
    const std::uint64_t pos = at.value_or(list.size());
    if (pos > list.size())
        return fail("position " + std::to_string(pos) + " is past the end of the menu (" + std::to_string(list.size()) +
                    " items)");
    list.insert(list.begin() + std::ptrdiff_t(pos), kids->begin(), kids->end());
    return changed(ctx.app);
}

}  // namespace

void serve_menu(AppImpl& app, WindowImpl& caller, std::string_view c, Request&& req) {
    Ctx ctx{app, caller, resources(app), req};
    if (c == "new")
        return serve(req, key<std::string>("kind"), opt_json("options"), opt<std::uint64_t>("handler"),
                     [&](const std::string& k, const std::optional<Json>& o, std::optional<std::uint64_t> h) -> Result<Json> {
                         auto kind = kind_of(k);
                         if (!kind) return fail(invalid_args_text("kind", req.name, "unknown menu item kind `" + k + "`"));
                         if (o && !o->is_object()) return fail(invalid_args_text("options", req.name, "expected an object"));
                         // Absent or null options act as an empty object, which is enough for
                         // every kind but `Predefined`, as that needs an `item` name.
                         auto item = make_item(ctx, *kind, o ? *o : Json::object(), h);
                         if (!item) return fail(item.error());
                         return describe(ctx.r, *item);
                     });
    if (c == "create_default") return serve(req, [&]() -> Result<Json> { return describe(ctx.r, default_menu(ctx)); });
    // Resolves without reading the arguments or touching the model.
    if (c == "set_as_windows_menu_for_nsapp" || c == "set_as_help_menu_for_nsapp") return req.resolver.resolve(nullptr);
    if (c == "append" || c == "prepend")
        return serve(req, key<std::uint64_t>("rid"), key<Json>("items"), [&](std::uint64_t rid, const Json& items) {
            return add_items(ctx, rid, items, c == "prepend" ? std::optional<std::uint64_t>(0) : std::nullopt);
        });
    if (c == "insert")
        return serve(req, key<std::uint64_t>("rid"), key<Json>("items"), key<std::uint64_t>("position"),
                     [&](std::uint64_t rid, const Json& items, std::uint64_t pos) { return add_items(ctx, rid, items, pos); });
    if (c == "remove")
        return serve(req, key<std::uint64_t>("rid"), key<std::uint64_t>("item"), [&](std::uint64_t rid, std::uint64_t child) -> Result<Json> {
            auto menu = ctx.menu(rid);
            if (!menu) return fail(menu.error());
            auto& list = (*menu)->items;
            // Compares the rid of direct children instead of looking `child` up as a resource, so
            // an item whose id the page has closed can still be taken out. Items inside submenus
            // are not searched, and only the first match goes.
            auto it = std::find_if(list.begin(), list.end(), [&](const ItemPtr& i) { return i->rid == child; });
            if (it == list.end()) return fail("item " + std::to_string(child) + " is not in menu " + std::to_string(rid));
            list.erase(it);
            return changed(app);
        });
    if (c == "remove_at")
        return serve(req, key<std::uint64_t>("rid"), key<std::uint64_t>("position"), [&](std::uint64_t rid, std::uint64_t pos) -> Result<Json> {
            auto menu = ctx.menu(rid);
            if (!menu) return fail(menu.error());
            auto& list = (*menu)->items;
            // A position past the end answers null without a rebuild; it is not an error as it is
            // for `insert`.
            if (pos >= list.size()) return Json(nullptr);
            // This copy keeps the item alive after the erase, when the menu may have held the last
            // reference, so that it can still be described to the page.
            ItemPtr gone = list[pos];
            list.erase(list.begin() + std::ptrdiff_t(pos));
            return changed(app, describe(ctx.r, gone));
        });
    if (c == "items")
        return serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Result<Json> {
            auto menu = ctx.menu(rid);
            if (!menu) return fail(menu.error());
            Json out = Json::array();
            // `describe` restores closed ids along the way, so every rid in the answer can be used
            // in a following call.
            for (const auto& i : (*menu)->items) out.push_back(describe(ctx.r, i));
            return out;
        });
    if (c == "get")
        return serve(req, key<std::uint64_t>("rid"), key<std::string>("id"), [&](std::uint64_t rid, const std::string& id) -> Result<Json> {
            auto menu = ctx.menu(rid);
            if (!menu) return fail(menu.error());
            auto found = find_by_id(**menu, id);
            return found ? describe(ctx.r, found) : Json(nullptr);
        });
    if (c == "text" || c == "is_enabled")
        return serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Result<Json> {
            // Any kind is accepted, menus and submenus included; only the check and icon commands
            // narrow it.
            auto item = ctx.item(rid);
            if (!item) return fail(item.error());
            return c == "text" ? Json((*item)->text) : Json((*item)->enabled);
        });
    if (c == "set_text")
        return serve(req, key<std::uint64_t>("rid"), key<std::string>("text"), [&](std::uint64_t rid, const std::string& text) -> Result<Json> {
            auto item = ctx.item(rid);
            if (!item) return fail(item.error());
            (*item)->text = text;
            return changed(app);
        });
    if (c == "set_enabled")
        return serve(req, key<std::uint64_t>("rid"), key<bool>("enabled"), [&](std::uint64_t rid, bool on) -> Result<Json> {
            auto item = ctx.item(rid);
            if (!item) return fail(item.error());
            (*item)->enabled = on;
            return changed(app);
        });
    if (c == "is_checked")
        return serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Result<Json> {
            auto item = ctx.of_kind(rid, ItemKind::Check, "a check menu item");
            if (!item) return fail(item.error());
            return Json((*item)->checked);
        });
    if (c == "set_checked")
        return serve(req, key<std::uint64_t>("rid"), key<bool>("checked"), [&](std::uint64_t rid, bool on) -> Result<Json> {
            auto item = ctx.of_kind(rid, ItemKind::Check, "a check menu item");
            if (!item) return fail(item.error());
            (*item)->checked = on;
            return changed(app);
        });
    if (c == "set_accelerator")
        return serve(req, key<std::uint64_t>("rid"), opt<std::string>("accelerator"),
                     [&](std::uint64_t rid, const std::optional<std::string>& text) -> Result<Json> {
                         auto item = ctx.item(rid);
                         if (!item) return fail(item.error());
                         // Absent or null text clears the accelerator. Otherwise the text is
                         // parsed before anything is assigned, so bad text leaves the previous
                         // accelerator in place.
                         if (!text) {
                             (*item)->accelerator.reset();
                             return changed(app);
                         }
                         auto acc = parse_accelerator(*text);
                         if (!acc) return fail(acc.error());
                         (*item)->accelerator = *acc;
                         return changed(app);
                     });
    if (c == "set_icon")
        return serve(req, key<std::uint64_t>("rid"), opt_json("icon"), [&](std::uint64_t rid, const std::optional<Json>& icon) -> Result<Json> {
            auto item = ctx.of_kind(rid, ItemKind::Icon, "an icon menu item");
            if (!item) return fail(item.error());
            if (!icon) {
                (*item)->icon.reset();
                return changed(app);
            }
            // Takes an id or inline pixels. The item shares ownership of the image, so the icon
            // stays even if the page closes the image's id.
            auto image = image_arg(ctx.r, caller, *icon);
            if (!image) return fail(image.error());
            (*item)->icon = *image;
            return changed(app);
        });
    if (c == "popup")
        return serve(req, key<std::uint64_t>("rid"), opt<std::string>("window"), opt_json("at"),
                     [&](std::uint64_t rid, const std::optional<std::string>& label, const std::optional<Json>& at) -> Result<Json> {
                         auto menu = ctx.menu(rid);
                         if (!menu) return fail(menu.error());
                         auto w = ctx.window(label);
                         if (!w) return fail(w.error());
                         std::optional<std::pair<double, double>> pos;
                         if (at) {
                             // A missing, non-numeric or out-of-range coordinate counts as not
                             // given, and one such coordinate fails the call: `{"x": -5, "y": 20}`
                             // is accepted, `{"x": 5}` is not. Leaving out `at` altogether passes
                             // an empty position on.
                             const auto coord = [&](const char* k) -> std::optional<double> {
                                 if (!at->is_object() || !at->contains(k) || !(*at)[k].is_number()) return std::nullopt;
                                 const double v = (*at)[k].get<double>();
                                 if (!(v >= -1e7 && v <= 1e7)) return std::nullopt;  // NaN too
                                 return v;
                             };
                             auto x = coord("x"), y = coord("y");
                             if (!x || !y) return fail(invalid_args_text("at", req.name, "expected an object with x and y"));
                             pos.emplace(*x, *y);
                         }
                         auto shown = popup_menu(app, *menu, **w, pos);
                         if (!shown) return fail(shown.error());
                         return Json(nullptr);
                     });
    if (c == "set_as_window_menu")
        return serve(req, key<std::uint64_t>("rid"), opt<std::string>("window"), [&](std::uint64_t rid, const std::optional<std::string>& label) -> Result<Json> {
            auto menu = ctx.of_kind(rid, ItemKind::Menu, "a menu");
            if (!menu) return fail(menu.error());
            auto w = ctx.window(label);
            if (!w) return fail(w.error());
            // Drops the window's earlier entry before adding the new one, so a window has at most
            // one menu here. In the other order the new entry would be erased too.
            std::erase_if(ctx.r.window_menus, [&](const Resources::WindowMenu& m) { return m.window.lock() == *w; });
            ctx.r.window_menus.push_back({*w, *menu});
            refresh_bar(app, **w);
            return Json(nullptr);
        });
    if (c == "set_as_app_menu")
        return serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Result<Json> {
            auto menu = ctx.of_kind(rid, ItemKind::Menu, "a menu");
            if (!menu) return fail(menu.error());
            // Set before the loop, so that each refreshed bar is built with the new menu already
            // in place. Unlike `set_as_window_menu`, this touches all open windows.
            ctx.r.app_menu = *menu;
            for (auto& w : app.all_windows())
                if (!w->closed) refresh_bar(app, *w);
            return Json(nullptr);
        });
    req.resolver.reject(not_found_text(req.name));
}

}  // namespace weft::gtk
