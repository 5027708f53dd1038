// The tray plugin: icons in the desktop's notification area, as application-indicator items on the
// session bus. Their pictures are PNG files the indicator names; the indicator has no tooltip, so
// the tooltip text is only kept and read back.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "app_impl.hpp"
#include "main_thread.hpp"
#include "plugins.hpp"
#include "resources.hpp"
#include "plugin_args.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

using TrayPtr = std::shared_ptr<Tray>;

// Cut off the front of a bus path, this leaves the part that names the icon, which on_bus_message
// compares with path_part of each tray id.
constexpr std::string_view item_path = "/org/ayatana/NotificationItem/";

// The indicator's object path carries its id with every byte but letters and digits as "_".
std::string path_part(const std::string& id) {
    // The mapping loses information: "tray-7" becomes "tray_7", and "a.b" and "a-b" both become
    // "a_b". The result can therefore only be compared with other mapped ids, never turned back
    // into one.
    std::string out = id;
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast.
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return out;
}

// Walks the table in rid order, skips images and menu items, and returns the first tray that
// matches, or null. There is no owner check, so a tray is found whichever document made it. The
// returned pointer shares ownership and keeps the tray usable after its table entry is removed.
template <class Pred>
TrayPtr find_tray(Resources& r, Pred pred) {
    for (auto& [rid, e] : r.table)
        if (auto* t = std::get_if<TrayPtr>(&e.resource); t && pred(**t)) return *t;
    return nullptr;
}

Json describe(const Tray& t) {
    return Json{{"rid", t.rid}, {"id", t.id}, {"title", t.title}, {"tooltip", t.tooltip}, {"visible", t.visible}};
}

void clear_menu(GtkWidget* menu) {
    // The list is a copy made for the caller, so destroying the children does not disturb the
    // walk. g_list_free then frees the list cells alone.
    GList* kids = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* k = kids; k; k = k->next) gtk_widget_destroy(GTK_WIDGET(k->data));
    g_list_free(kids);
}

// Encodes the image as a PNG file, points the indicator at it and deletes the file used before.
// Each failure returns before the indicator is touched, so the earlier picture and icon_file stay
// in use.
Status write_icon(AppImpl& app, Tray& t, const Image& image) {
    std::string dir = t.temp_dir.value_or("");
    // An unset folder and an empty one both lead to a folder under the user's runtime directory,
    // named after the application's identifier, or "weft" if that is empty.
    if (dir.empty()) {
        const std::string& id = app.context.config.identifier;
        gchar* own = g_build_filename(g_get_user_runtime_dir(), id.empty() ? "weft" : id.c_str(), nullptr);
        dir = own;
        g_free(own);
    }
    // A folder that already exists counts as success and keeps its mode; 0700 applies just to
    // folders made here.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        return fail("cannot make the folder `" + dir + "` for the tray icon: " + std::strerror(errno));
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    // Rows follow each other without padding, so the stride is width * 4: an image 32 pixels wide
    // has rows of 128 bytes. The pixbuf takes its own reference to the bytes, which is why ours
    // can be dropped right after.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                                  int(image.height), int(image.width * 4));
    g_bytes_unref(bytes);
    gchar* png = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", &error, nullptr);
    g_object_unref(pixbuf);
    // A new name each time: hosts load a picture again only when its name changes.
    static std::atomic<std::uint64_t> serial{0};
    // For the id "main.tray" the first file is "main_tray-1.png". A slash in an id also turns into
    // "_", so the file lands directly in the folder. All icons share the counter, so two of them
    // never get the same name within one process.
    const std::string path = dir + "/" + path_part(t.id) + "-" + std::to_string(++serial) + ".png";
    // Runs only if the encoding worked, so error is still null when it is passed a second time, as
    // GLib requires.
    if (ok) ok = g_file_set_contents_full(path.c_str(), png, gssize(size), G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error);
    g_free(png);
    if (!ok) {
        std::string text = "cannot write the tray icon: " + std::string(error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return fail(text);
    }
    // The indicator must name the new file before the old one is unlinked, or a host could look
    // for a picture that is already gone. The title doubles as the icon's text description.
    app_indicator_set_icon_full(t.indicator, path.c_str(), t.title.c_str());
    if (!t.icon_file.empty()) g_unlink(t.icon_file.c_str());
    t.icon_file = path;
    return {};
}

// The application's window icon stands in for a tray icon given none.
std::shared_ptr<Image> default_icon(AppImpl& app) {
    const Icon& icon = app.context.default_icon;
    // The product is computed in size_t so that large sizes do not wrap in 32 bits. A 32 by 32
    // icon must hold exactly 4096 bytes; with any other length the application counts as having no
    // icon.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) return nullptr;
    auto image = std::make_shared<Image>();
    image->width = icon.width;
    image->height = icon.height;
    image->rgba.assign(icon.rgba.begin(), icon.rgba.end());
    return image;
}

// Clicks on an icon arrive as calls on its item; the indicator serves only the middle button, so a
// filter on the connection sees them all and hands them to the page.
struct ClickFilter {
    // Guards both fields below: watch_clicks writes them on the main thread while the filter reads
    // app on GDBus's worker thread.
    std::mutex mu;
    // Weak, because the filter stays for the life of the process and must not keep the application
    // alive.
    std::weak_ptr<AppImpl> app;
    // Becomes true only once the filter is added, so after a failed connection the next new icon
    // tries again.
    bool installed = false;
};

ClickFilter& click_filter() {
    static ClickFilter f;
    return f;
}

// GDBus runs this on its worker thread, so it touches neither GTK nor the resource table and posts
// that work to the main thread. Returning the message passes it on; returning null would swallow
// it, so every path hands it back unchanged.
GDBusMessage* on_bus_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    const char* iface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    const char* path = g_dbus_message_get_path(message);
    // A method call may lack an interface, so the pointers are tested before strcmp sees them.
    if (!iface || !member || !path || std::strcmp(iface, "org.kde.StatusNotifierItem") != 0) return message;
    std::string_view p(path);
    if (!p.starts_with(item_path)) return message;
    const std::string_view m(member);
    // Two member names stand for the middle button. Calls with other names give null and pass
    // through without an event.
    const char* button = m == "Activate" ? "Left"
                         : (m == "SecondaryActivate" || m == "XAyatanaSecondaryActivate") ? "Middle"
                                                                                          : nullptr;
    if (!button) return message;
    std::weak_ptr<AppImpl> app;
    {
        auto& f = click_filter();
        // Held just long enough to copy the weak pointer, so posting happens without the lock.
        std::lock_guard lock(f.mu);
        app = f.app;
    }
    // The path belongs to the message, which may be freed before the posted function runs, so its
    // tail is copied: "/org/ayatana/NotificationItem/tray_7" leaves "tray_7". The button is a
    // string literal and can be captured as a pointer.
    post_to_main([app, part = std::string(p.substr(item_path.size())), button] {
        auto a = app.lock();
        // By now the application may be gone or may have no resource table; the click is then
        // dropped, and no table is made for it.
        auto* r = a ? existing_resources(*a) : nullptr;
        if (!r) return;
        // The bus path carries the mapped id, so the stored id "tray-7" has to be mapped as well
        // before it can equal "tray_7".
        auto tray = find_tray(*r, [&](const Tray& t) { return path_part(t.id) == part; });
        if (tray && tray->handler)
            deliver_to(tray->owner, *tray->handler, "weft://tray",
                       Json{{"id", tray->id}, {"rid", tray->rid}, {"type", "Click"}, {"button", button}});
    });
    return message;
}

// Runs for each new icon. The application pointer is refreshed every time but the filter is added
// once, since a second one would report each click twice.
void watch_clicks(AppImpl& app) {
    auto& f = click_filter();
    std::lock_guard lock(f.mu);
    f.app = app.weak_from_this();
    if (f.installed) return;
    // No error is asked for: without a session bus the icon is still made, but its clicks do not
    // reach the page.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_add_filter(bus, on_bus_message, nullptr, nullptr);
        f.installed = true;  // the connection lives as long as the process
    }
}

// Bundles what one tray command needs. It holds references only, so it must not outlive the
// serve_tray call that builds it.
struct Ctx {
    AppImpl& app;
    WindowImpl& caller;
    Resources& r;
    const Request& req;

    Result<TrayPtr> tray(std::uint64_t rid) {
        // find applies the ownership rule first; only then is the kind checked, so an id that
        // belongs to an image gives the "a tray icon" error.
        auto found = r.find(rid, caller);
        if (!found) return fail(found.error());
        auto* t = std::get_if<TrayPtr>(&*found);
        if (!t) return fail(unknown_kind_text(rid, "a tray icon"));
        return *t;
    }
    Result<std::shared_ptr<MenuItem>> menu(const Json& v) {
        // A negative number, a fraction or a string is refused here, before the value is read as
        // an id.
        if (!v.is_number_unsigned()) return fail(invalid_args_text("menu", req.name, "expected a menu id"));
        auto found = r.find(v.get<std::uint64_t>(), caller);
        if (!found) return fail(found.error());
        // Menu entries share one type, so the kind is tested too: the id of a check item or a
        // separator is refused.
        auto* m = std::get_if<std::shared_ptr<MenuItem>>(&*found);
        if (!m || ((*m)->kind != ItemKind::Menu && (*m)->kind != ItemKind::Submenu))
            return fail(unknown_kind_text(v.get<std::uint64_t>(), "a menu"));
        return *m;
    }
};

// There are three outcomes: an error for a value of the wrong type, an empty optional for a
// missing or null key, and the string itself, which may be "".
Result<std::optional<std::string>> text_option(const Json& o, const char* key, const Request& req) {
    if (!o.contains(key) || o[key].is_null()) return std::optional<std::string>();
    if (!o[key].is_string()) return fail(invalid_args_text(std::string("options.") + key, req.name, "expected a string"));
    return std::optional<std::string>(o[key].get<std::string>());
}

// An unset folder passes. An empty string does not, because it is not an absolute path.
Status check_dir(const std::optional<std::string>& dir) {
    if (dir && !g_path_is_absolute(dir->c_str())) return fail("the folder for tray icons must be an absolute path");
    return {};
}

// Checks every option before creating anything, so the early returns have nothing to undo. After
// that only writing the icon can fail, and that branch takes the new tray apart again.
Result<Json> make_tray(Ctx& ctx, const Json& o, std::optional<std::uint64_t> handler) {
    auto id = text_option(o, "id", ctx.req);
    auto title = text_option(o, "title", ctx.req);
    auto tooltip = text_option(o, "tooltip", ctx.req);
    auto dir = text_option(o, "tempDirPath", ctx.req);
    for (auto* r : {&id, &title, &tooltip, &dir})
        if (!*r) return fail(r->error());
    if (auto ok = check_dir(*dir); !ok) return fail(ok.error());
    std::shared_ptr<MenuItem> menu;
    if (o.contains("menu") && !o["menu"].is_null()) {
        auto m = ctx.menu(o["menu"]);
        if (!m) return fail(m.error());
        menu = *m;
    }
    std::shared_ptr<Image> icon;
    if (o.contains("icon") && !o["icon"].is_null()) {
        auto i = image_arg(ctx.r, ctx.caller, o["icon"]);
        if (!i) return fail(i.error());
        icon = *i;
    }
    bool on_left = true;
    if (o.contains("menuOnLeftClick") && !o["menuOnLeftClick"].is_null()) {
        if (!o["menuOnLeftClick"].is_boolean())
            return fail(invalid_args_text("options.menuOnLeftClick", ctx.req.name, "expected a boolean"));
        on_left = o["menuOnLeftClick"].get<bool>();
    }
    // Ids are compared in mapped form because the object path is built from that form: "a.b" is
    // refused while "a-b" exists. The search covers the icons of all documents.
    if (*id && find_tray(ctx.r, [&](const Tray& t) { return path_part(t.id) == path_part(**id); }))
        return fail("a tray icon with the id `" + **id + "` already exists");

    auto t = std::make_shared<Tray>();
    t->owner = owner_of(ctx.caller);
    t->handler = handler;
    t->title = title->value_or("");
    t->tooltip = tooltip->value_or("");
    t->temp_dir = *dir;
    t->menu_on_left_click = on_left;
    // Added before the id is settled because an icon without a given id derives one from its rid:
    // rid 7 first tries "tray-7". The true makes the entry application-wide, so other documents
    // may use it.
    t->rid = ctx.r.add(t, t->owner, true);
    if (*id) {
        t->id = **id;
    } else {
        for (std::uint64_t n = t->rid; t->id.empty(); ++n) {
            std::string candidate = "tray-" + std::to_string(n);
            if (!find_tray(ctx.r, [&](const Tray& x) { return x.id == candidate; })) t->id = candidate;
        }
    }
    watch_clicks(ctx.app);
    t->indicator = app_indicator_new(t->id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // Without a menu the indicator does not appear on the bus at all: it always has one, empty or not.
    t->gtk_menu = gtk_menu_new();
    // A new menu has a floating reference. Sinking it gives the tray a reference of its own, which
    // drop_tray gives back.
    g_object_ref_sink(t->gtk_menu);
    app_indicator_set_menu(t->indicator, GTK_MENU(t->gtk_menu));
    if (!t->title.empty()) app_indicator_set_title(t->indicator, t->title.c_str());
    if (!icon) icon = default_icon(ctx.app);
    if (icon) {
        if (auto written = write_icon(ctx.app, *t, *icon); !written) {
            // drop_tray releases the indicator, the menu and any file but leaves the table alone,
            // so the entry is removed separately. The local pointer keeps the tray alive through
            // both steps.
            drop_tray(ctx.app, *t);
            ctx.r.remove(t->rid);
            return fail(written.error());
        }
    }
    if (menu) set_tray_menu(ctx.app, *t, menu);
    // Comes last, so the icon becomes active with its picture and menu already in place.
    app_indicator_set_status(t->indicator, APP_INDICATOR_STATUS_ACTIVE);
    return Json{{"rid", t->rid}, {"id", t->id}};
}

}  // namespace

// Swaps the model behind the tray's menu while the GTK menu widget stays the same, so the
// indicator need not be told. A null menu leaves the widget empty.
void set_tray_menu(AppImpl& app, Tray& tray, std::shared_ptr<MenuItem> menu) {
    auto& r = resources(app);
    // The old view goes first; otherwise two views would share one shell.
    std::erase_if(r.views, [&](const auto& v) { return v->kind == MenuView::Kind::Tray && GTK_WIDGET(v->shell) == tray.gtk_menu; });
    tray.menu = std::move(menu);
    // After drop_tray there is no widget left; the model is then stored but nothing is shown.
    if (!tray.gtk_menu) return;
    clear_menu(tray.gtk_menu);
    if (!tray.menu) return;
    auto v = std::make_shared<MenuView>();
    v->kind = MenuView::Kind::Tray;
    v->root = tray.menu;
    v->shell = GTK_MENU_SHELL(tray.gtk_menu);
    r.views.push_back(v);
    rebuild_views(app);
}

// Can run twice on the same tray, since each pointer and the file name are cleared after use. The
// table entry is the caller's to remove.
void drop_tray(AppImpl& app, Tray& tray) {
    if (auto* r = existing_resources(app))
        std::erase_if(r->views, [&](const auto& v) { return v->kind == MenuView::Kind::Tray && GTK_WIDGET(v->shell) == tray.gtk_menu; });
    tray.menu.reset();
    if (tray.indicator) {
        app_indicator_set_status(tray.indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_clear_object(&tray.indicator);
    }
    if (tray.gtk_menu) {
        // Destroying takes the widget apart; g_clear_object then returns the reference taken in
        // make_tray and nulls the pointer.
        gtk_widget_destroy(tray.gtk_menu);
        g_clear_object(&tray.gtk_menu);
    }
    if (!tray.icon_file.empty()) g_unlink(tray.icon_file.c_str());
    tray.icon_file.clear();
}

void serve_tray(AppImpl& app, WindowImpl& caller, std::string_view c, Request&& req) {
    Ctx ctx{app, caller, resources(app), req};
    if (c == "new")
        return serve(req, opt_json("options"), opt<std::uint64_t>("handler"),
                     [&](const std::optional<Json>& o, std::optional<std::uint64_t> h) -> Result<Json> {
                         if (o && !o->is_object()) return fail(invalid_args_text("options", req.name, "expected an object"));
                         return make_tray(ctx, o ? *o : Json::object(), h);
                     });
    // Both look for the exact id, not the mapped one. A missing icon is null for get_by_id but an
    // error for remove_by_id.
    if (c == "get_by_id" || c == "remove_by_id")
        return serve(req, key<std::string>("id"), [&](const std::string& id) -> Result<Json> {
            auto t = find_tray(ctx.r, [&](const Tray& x) { return x.id == id; });
            if (c == "get_by_id") return t ? describe(*t) : Json(nullptr);
            if (!t) return fail("no tray icon with the id `" + id + "`");
            drop_tray(app, *t);
            ctx.r.remove(t->rid);
            return Json(nullptr);
        });
    if (c == "set_icon_as_template" || c == "set_icon_with_as_template") return req.resolver.resolve(nullptr);
    // The others change one icon, named by its resource id.
    auto with = [&](auto read, auto change) {
        // Reads the rid and one more argument, finds the tray, then runs change on it. The local
        // pointer holds the tray while change works, and a failed lookup answers the request
        // without calling change.
        serve(req, key<std::uint64_t>("rid"), read, [&](std::uint64_t rid, const auto& value) -> Result<Json> {
            auto t = ctx.tray(rid);
            if (!t) return fail(t.error());
            return change(**t, value);
        });
    };
    if (c == "set_icon")
        return with(opt_json("icon"), [&](Tray& t, const std::optional<Json>& icon) -> Result<Json> {
            std::shared_ptr<Image> image;
            if (icon) {
                auto i = image_arg(ctx.r, caller, *icon);
                if (!i) return fail(i.error());
                image = *i;
            } else {
                image = default_icon(app);
            }
            // Reached when no icon was given and the application has no usable one: the picture is
            // cleared and its file deleted.
            if (!image) {
                app_indicator_set_icon_full(t.indicator, "", t.title.c_str());
                if (!t.icon_file.empty()) g_unlink(t.icon_file.c_str());
                t.icon_file.clear();
                return Json(nullptr);
            }
            if (auto w = write_icon(app, t, *image); !w) return fail(w.error());
            return Json(nullptr);
        });
    if (c == "set_menu")
        return with(opt_json("menu"), [&](Tray& t, const std::optional<Json>& menu) -> Result<Json> {
            std::shared_ptr<MenuItem> m;
            // The id is resolved before the tray is touched, so a bad one leaves the present menu
            // in place.
            if (menu) {
                auto found = ctx.menu(*menu);
                if (!found) return fail(found.error());
                m = *found;
            }
            set_tray_menu(app, t, m);
            return Json(nullptr);
        });
    if (c == "set_title")
        return with(opt<std::string>("title"), [&](Tray& t, const std::optional<std::string>& title) -> Result<Json> {
            t.title = title.value_or("");
            app_indicator_set_title(t.indicator, t.title.c_str());
            return Json(nullptr);
        });
    if (c == "set_tooltip")
        return with(opt<std::string>("tooltip"), [&](Tray& t, const std::optional<std::string>& tooltip) -> Result<Json> {
            t.tooltip = tooltip.value_or("");
            return Json(nullptr);
        });
    if (c == "set_visible")
        return with(key<bool>("visible"), [&](Tray& t, bool visible) -> Result<Json> {
            // Kept beside the indicator's status because describe reports this field.
            t.visible = visible;
            app_indicator_set_status(t.indicator, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
            return Json(nullptr);
        });
    if (c == "set_temp_dir_path")
        return with(opt<std::string>("path"), [&](Tray& t, const std::optional<std::string>& path) -> Result<Json> {
            if (auto ok = check_dir(path); !ok) return fail(ok.error());
            // Takes effect with the next icon written. The present file stays where it is, and
            // write_icon later deletes it by the full path in icon_file.
            t.temp_dir = path;
            return Json(nullptr);
        });
    if (c == "set_show_menu_on_left_click")
        return with(key<bool>("onLeft"), [&](Tray& t, bool on) -> Result<Json> {
            t.menu_on_left_click = on;
            return Json(nullptr);
        });
    req.resolver.reject(not_found_text(req.name));
}

}  // namespace weft::gtk
