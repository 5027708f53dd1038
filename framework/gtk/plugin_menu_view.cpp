// Menus on screen: the bar above a window's webview, a tray icon's menu and pop-ups, each built from
// the menu model; a click is handed to the page that made the item, predefined items act on the window.
#include <gtk/gtk.h>

#include <algorithm>

#include "app_impl.hpp"
#include "resources.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

constexpr int icon_size = 16;

struct Build {
    std::weak_ptr<AppImpl> app;
    std::weak_ptr<WindowImpl> window;
    GtkAccelGroup* accel = nullptr;  // bars only: their accelerators work while the window has the focus
};

struct Click {
    std::weak_ptr<MenuItem> item;
    std::weak_ptr<WindowImpl> window;
    std::weak_ptr<AppImpl> app;
};

bool shown_nowhere(const MenuItem& item) {
    const auto& p = item.predefined;
    return p == "Services" || p == "HideOthers" || p == "ShowAll" || p == "BringAllToFront";
}

// Predefined items act after the click, when the menu is no longer in the middle of its signal.
void run_predefined(const std::string& name, std::weak_ptr<WindowImpl> window, std::weak_ptr<AppImpl> app) {
    auto* job = new std::function<void()>([name, window, app] {
        auto w = window.lock();
        auto a = app.lock();
        if (name == "Quit") {
            if (a) a->quit(0);
            return;
        }
        if (!w || w->closed || !w->window) return;
        static constexpr std::pair<const char*, const char*> editing[] = {
            {"Copy", WEBKIT_EDITING_COMMAND_COPY}, {"Cut", WEBKIT_EDITING_COMMAND_CUT},
            {"Paste", WEBKIT_EDITING_COMMAND_PASTE}, {"SelectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL},
            {"Undo", WEBKIT_EDITING_COMMAND_UNDO}, {"Redo", WEBKIT_EDITING_COMMAND_REDO}};
        for (auto [n, command] : editing)
            if (name == n) return webkit_web_view_execute_editing_command(w->webview, command);
        if (name == "Minimize") return gtk_window_iconify(w->window);
        if (name == "Maximize") {
            if (gtk_window_is_maximized(w->window)) return gtk_window_unmaximize(w->window);
            return gtk_window_maximize(w->window);
        }
        if (name == "Fullscreen") {
            if (w->fullscreen) return gtk_window_unfullscreen(w->window);
            return gtk_window_fullscreen(w->window);
        }
        if (name == "Hide") return hide_window(*w);
        if (name == "CloseWindow") return gtk_widget_destroy(GTK_WIDGET(w->window));
        if (name == "About" && a)
            gtk_show_about_dialog(w->window, "program-name", a->context.package.name.c_str(), "version",
                                  a->context.package.version.to_string().c_str(), nullptr);
    });
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void on_activate(GtkMenuItem* widget, gpointer data) {
    auto* click = static_cast<Click*>(data);
    auto item = click->item.lock();
    if (!item) return;
    if (item->kind == ItemKind::Check) {
        item->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
        // Every other view of the item shows the new state too, once this signal is over.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                if (auto app = static_cast<std::weak_ptr<AppImpl>*>(d)->lock()) rebuild_views(*app);
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<AppImpl>(click->app), [](gpointer d) { delete static_cast<std::weak_ptr<AppImpl>*>(d); });
    }
    if (item->kind == ItemKind::Predefined) {
        // A tray menu has no window of its own: it acts on the window of the page that made it.
        auto window = click->window.expired() ? item->owner.window : click->window;
        return run_predefined(item->predefined, window, click->app);
    }
    if (item->handler) deliver_to(item->owner, *item->handler, "weft://menu", Json(item->id));
}

GtkWidget* icon_widget(const Image& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                                  int(image.height), int(image.width * 4));
    g_bytes_unref(bytes);
    if (image.width > icon_size || image.height > icon_size) {
        GdkPixbuf* small = gdk_pixbuf_scale_simple(pixbuf, icon_size, icon_size, GDK_INTERP_BILINEAR);
        g_object_unref(pixbuf);
        pixbuf = small;
    }
    GtkWidget* out = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    return out;
}

void fill(GtkMenuShell* shell, const MenuItem& menu, const Build& b);

GtkWidget* build_item(const std::shared_ptr<MenuItem>& item, const Build& b) {
    if (shown_nowhere(*item)) return nullptr;
    if (item->kind == ItemKind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* w = nullptr;
    GtkWidget* label = nullptr;
    if (item->kind == ItemKind::Check) {
        w = gtk_check_menu_item_new_with_label(item->text.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), item->checked);  // before the click handler
    } else if (item->kind == ItemKind::Icon) {
        w = gtk_menu_item_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        if (item->icon) gtk_box_pack_start(GTK_BOX(box), icon_widget(*item->icon), FALSE, FALSE, 0);
        label = gtk_accel_label_new(item->text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), w);
        gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(w), box);
    } else {
        w = gtk_menu_item_new_with_label(item->text.c_str());
    }
    if (!label) label = gtk_bin_get_child(GTK_BIN(w));
    gtk_widget_set_sensitive(w, item->enabled);
    if (item->kind == ItemKind::Submenu) {
        GtkWidget* sub = gtk_menu_new();
        if (b.accel) gtk_menu_set_accel_group(GTK_MENU(sub), b.accel);
        fill(GTK_MENU_SHELL(sub), *item, b);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
        return w;
    }
    if (item->accelerator) {
        const auto key = item->accelerator->key;
        const auto mods = GdkModifierType(item->accelerator->mods);
        if (b.accel)
            gtk_widget_add_accelerator(w, "activate", b.accel, key, mods, GTK_ACCEL_VISIBLE);
        else if (label && GTK_IS_ACCEL_LABEL(label))
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
    g_signal_connect_data(w, "activate", G_CALLBACK(on_activate), new Click{item, b.window, b.app},
                          [](gpointer d, GClosure*) { delete static_cast<Click*>(d); }, GConnectFlags(0));
    return w;
}

void fill(GtkMenuShell* shell, const MenuItem& menu, const Build& b) {
    for (const auto& child : menu.items)
        if (GtkWidget* w = build_item(child, b)) gtk_menu_shell_append(shell, w);
}

void clear(GtkMenuShell* shell) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* k = kids; k; k = k->next) gtk_widget_destroy(GTK_WIDGET(k->data));
    g_list_free(kids);
}

GtkAccelGroup* accel_of(WindowImpl& w) {
    if (!w.accel) {
        w.accel = gtk_accel_group_new();
        gtk_window_add_accel_group(w.window, w.accel);
    }
    return w.accel;
}

void build_view(AppImpl& app, MenuView& v) {
    clear(v.shell);
    if (!v.root) return;
    Build b{app.weak_from_this(), v.window, nullptr};
    auto w = v.window.lock();
    if (v.kind == MenuView::Kind::Bar && w) b.accel = accel_of(*w);
    fill(v.shell, *v.root, b);
    gtk_widget_show_all(GTK_WIDGET(v.shell));
}

bool view_gone(const MenuView& v) {
    if (v.kind == MenuView::Kind::Tray) return false;  // the tray's own code drops it
    auto w = v.window.lock();
    return !w || w->closed || (v.root && !v.root->owner.current());
}

}  // namespace

void rebuild_views(AppImpl& app) {
    auto& r = resources(app);
    auto views = r.views;  // building may run nested main-loop work; work on a copy
    for (auto& v : views) {
        if (view_gone(*v)) {
            // A bar of a closed window went with it; an open pop-up of a gone document closes.
            if (v->kind == MenuView::Kind::Popup && v->shell) gtk_menu_shell_deactivate(v->shell);
            std::erase(r.views, v);
            continue;
        }
        build_view(app, *v);
    }
}

void refresh_bar(AppImpl& app, WindowImpl& w) {
    auto& r = resources(app);
    std::shared_ptr<MenuItem> want;
    for (const auto& m : r.window_menus)
        if (m.window.lock().get() == &w) want = m.menu;
    if (!want) want = r.app_menu;
    auto it = std::find_if(r.views.begin(), r.views.end(), [&](const auto& v) {
        return v->kind == MenuView::Kind::Bar && v->window.lock().get() == &w;
    });
    if (!want || w.closed || !w.box) {
        if (it != r.views.end()) {
            if (!w.closed) gtk_widget_destroy(GTK_WIDGET((*it)->shell));
            r.views.erase(it);
        }
        return;
    }
    if (it == r.views.end()) {
        auto v = std::make_shared<MenuView>();
        v->kind = MenuView::Kind::Bar;
        v->window = w.weak_from_this();
        v->shell = GTK_MENU_SHELL(gtk_menu_bar_new());
        gtk_box_pack_start(GTK_BOX(w.box), GTK_WIDGET(v->shell), FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(w.box), GTK_WIDGET(v->shell), 0);
        it = r.views.insert(r.views.end(), v);
    }
    (*it)->root = want;
    build_view(app, **it);
}

Status popup_menu(AppImpl& app, const std::shared_ptr<MenuItem>& menu, WindowImpl& w,
                  std::optional<std::pair<double, double>> at) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (w.hidden() || !gdk || !gtk_widget_get_visible(GTK_WIDGET(w.window)))
        return fail("the window `" + w.label + "` is not shown");
    auto& r = resources(app);
    auto v = std::make_shared<MenuView>();
    v->kind = MenuView::Kind::Popup;
    v->root = menu;
    v->window = w.weak_from_this();
    GtkWidget* popup = gtk_menu_new();
    v->shell = GTK_MENU_SHELL(popup);
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(w.window), nullptr);
    r.views.push_back(v);
    build_view(app, *v);
    // Closed: the view goes, and the menu once the click it may have carried is delivered.
    struct Done {
        std::weak_ptr<AppImpl> app;
        std::weak_ptr<MenuView> view;
    };
    g_signal_connect_data(
        popup, "deactivate",
        G_CALLBACK(+[](GtkMenuShell* shell, gpointer data) {
            auto* d = static_cast<Done*>(data);
            if (auto a = d->app.lock())
                if (auto view = d->view.lock()) std::erase(resources(*a).views, view);
            g_idle_add([](gpointer m) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(m));
                g_object_unref(m);
                return G_SOURCE_REMOVE;
            }, g_object_ref(shell));
        }),
        new Done{app.weak_from_this(), v}, [](gpointer d, GClosure*) { delete static_cast<Done*>(d); }, GConnectFlags(0));

    // The position is in the page's coordinates: from the webview's top left corner.
    GdkRectangle rect{0, 0, 1, 1};
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (at) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(w.webview), GTK_WIDGET(w.window), int(at->first), int(at->second), &x, &y);
        rect.x = x;
        rect.y = y;
    } else if (pointer) {
        gdk_window_get_device_position(gdk, pointer, &rect.x, &rect.y, nullptr);
    }
    // A page's call is no input event of GTK's: the menu gets one that names the pointer it grabs.
    GdkEvent* trigger = gdk_event_new(GDK_MOTION_NOTIFY);
    trigger->motion.window = GDK_WINDOW(g_object_ref(gdk));
    trigger->motion.time = GDK_CURRENT_TIME;
    if (pointer) gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(popup), gdk, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    return {};
}

}  // namespace weft::gtk
