// The window plugin: queries of windows, monitors and the cursor, and the maximize toggle.
#include <gtk/gtk.h>

#include "app_impl.hpp"
#include "plugins.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

Json xy(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json wh(int w, int h) { return Json{{"width", w}, {"height", h}}; }

// Null gives JSON null, so callers can pass a monitor lookup straight in. Geometry is scaled to
// device pixels: 1920 by 1080 at scale 2 is reported as 3840 by 2160.
Json monitor_json(GdkMonitor* m) {
    if (!m) return nullptr;
    GdkRectangle geo, work;
    gdk_monitor_get_geometry(m, &geo);
    gdk_monitor_get_workarea(m, &work);
    const int s = gdk_monitor_get_scale_factor(m);
    // GDK may not know the model, and the name is then null rather than an empty string.
    const char* model = gdk_monitor_get_model(m);
    return Json{{"name", model ? Json(model) : Json(nullptr)},
                {"position", xy(geo.x * s, geo.y * s)},
                {"size", wh(geo.width * s, geo.height * s)},
                {"scaleFactor", s},
                {"workArea", {{"position", xy(work.x * s, work.y * s)}, {"size", wh(work.width * s, work.height * s)}}}};
}

// Null until the GTK window is realized, so every user of this has to allow for that.
GdkWindow* gdk_of(WindowImpl& w) { return gtk_widget_get_window(GTK_WIDGET(w.window)); }

// With no GDK window the state is 0, which makes each flag tested against it read as false.
GdkWindowState state_of(WindowImpl& w) {
    GdkWindow* g = gdk_of(w);
    return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// Falls back to the primary monitor when the window is not realized or lies on no known monitor.
// That can be null as well, which monitor_json accepts.
GdkMonitor* monitor_of(WindowImpl& w) {
    GdkDisplay* d = gdk_display_get_default();
    GdkWindow* g = gdk_of(w);
    GdkMonitor* m = g ? gdk_display_get_monitor_at_window(d, g) : nullptr;
    return m ? m : gdk_display_get_primary_monitor(d);
}

// Answers one command about a window that is already resolved. Sizes and positions are multiplied
// by the scale factor s, and a name that matches nothing falls through to the error at the end.
Result<Json> window_query(AppImpl& app, WindowImpl& w, std::string_view c, const Request& req) {
    GtkWindow* win = w.window;
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(win));
    if (c == "scale_factor") return Json(s);
    // A window without a title gives null, which would not do as a string, so it is reported as
    // "".
    if (c == "title") return Json(gtk_window_get_title(win) ? gtk_window_get_title(win) : "");
    if (c == "is_visible") return Json(bool(gtk_widget_get_visible(GTK_WIDGET(win))));
    if (c == "is_focused") return Json(bool(gtk_window_has_toplevel_focus(win)));
    if (c == "is_maximized") return Json(bool(gtk_window_is_maximized(win)));
    if (c == "is_minimized") return Json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    // Either source is enough: the window's own flag or the state GDK reports.
    if (c == "is_fullscreen") return Json(w.fullscreen || (state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    if (c == "is_decorated") return Json(bool(gtk_window_get_decorated(win)));
    // One property answers both, in line with the maximize toggle below, which does nothing on a
    // window that cannot be resized.
    if (c == "is_resizable" || c == "is_maximizable") return Json(bool(gtk_window_get_resizable(win)));
    if (c == "is_minimizable") return Json(true);
    if (c == "is_closable") return Json(bool(gtk_window_get_deletable(win)));
    if (c == "is_enabled") return Json(bool(gtk_widget_get_sensitive(GTK_WIDGET(win))));
    // True when the window carries the "weft-above" mark, whatever non-null value it has, or when
    // GDK reports the state.
    if (c == "is_always_on_top")
        return Json(g_object_get_data(G_OBJECT(win), "weft-above") != nullptr || (state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0);
    if (c == "inner_size") {
        int width = 0, height = 0;
        gtk_window_get_size(win, &width, &height);
        return wh(width * s, height * s);
    }
    if (c == "outer_size" || c == "outer_position") {
        GdkWindow* g = gdk_of(w);
        GdkRectangle frame{0, 0, 0, 0};
        // The frame extents include the window manager's decorations. Before realization there is
        // no frame, so the size comes from GTK and the position stays at 0, 0.
        if (g) gdk_window_get_frame_extents(g, &frame);
        else gtk_window_get_size(win, &frame.width, &frame.height);
        return c == "outer_size" ? wh(frame.width * s, frame.height * s) : xy(frame.x * s, frame.y * s);
    }
    if (c == "inner_position") {
        int x = 0, y = 0;
        // The origin is that of the window's own area on the screen, without the outer frame; it
        // stays 0, 0 before realization.
        if (GdkWindow* g = gdk_of(w)) gdk_window_get_origin(g, &x, &y);
        return xy(x * s, y * s);
    }
    if (c == "current_monitor") return monitor_json(monitor_of(w));
    if (c == "theme") {
        gboolean dark = FALSE;
        // This is a setting of the whole application, so each window gives the same answer.
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return Json(dark ? "dark" : "light");
    }
    if (c == "internal_toggle_maximize") {
        if (gtk_window_get_resizable(win)) {
            if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
            else gtk_window_maximize(win);
        }
        return Json(nullptr);
    }
    (void)app;
    (void)req;
    return fail("plugin:window|" + std::string(c) + " is not supported on this platform");
}

}  // namespace

void serve_window(AppImpl& app, WindowImpl& caller, std::string_view c, Request&& req) {
    // Commands about the display or the full window list are answered first, without looking at a
    // label. The rest need a target window and go to window_query.
    GdkDisplay* display = gdk_display_get_default();
    if (c == "get_all_windows") {
        Json labels = Json::array();
        for (auto& w : app.all_windows())
            if (!w->closed) labels.push_back(w->label);
        return req.resolver.resolve(labels);
    }
    if (c == "primary_monitor") return req.resolver.resolve(monitor_json(gdk_display_get_primary_monitor(display)));
    if (c == "available_monitors") {
        Json list = Json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        return req.resolver.resolve(list);
    }
    if (c == "monitor_from_point") {
        // The arguments are checked one at a time with a return after each rejection, so the
        // request is not answered twice when both are bad.
        auto x = arg_f64(req, "x");
        if (!x) return req.resolver.reject(x.error());
        auto y = arg_f64(req, "y");
        if (!y) return req.resolver.reject(y.error());
        // The conversion to int drops the fraction: 1919.9 becomes 1919.
        return req.resolver.resolve(monitor_json(gdk_display_get_monitor_at_point(display, int(*x), int(*y))));
    }
    if (c == "cursor_position") {
        int x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(display);
        // Without a seat or a pointer the position stays 0, 0 instead of becoming an error.
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
        return req.resolver.resolve(xy(x, y));
    }
    if (c == "activity_name" || c == "scene_identifier")
        return req.resolver.reject("plugin:window|" + std::string(c) + " is not supported on this platform");
    auto target = target_window(app, caller, req);
    if (!target) return req.resolver.reject(target.error());
    answer(req, window_query(app, **target, c, req));
}

}  // namespace weft::gtk
