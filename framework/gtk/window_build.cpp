// Building a window with its webview from a WindowSpec, and its life until destroyed.
#include <gtk/gtk.h>

#include <cmath>

#include "app_impl.hpp"
#include "bridge.hpp"
#include "resources.hpp"
#include "window_impl.hpp"
#include "webview_adapter.hpp"

namespace weft::gtk {

namespace {

// Scales 0..255 channels to the 0..1 that GDK expects; 128 becomes about 0.502.
GdkRGBA to_rgba(const Color& c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// Colour {255, 128, 0, 128} gives the rule rgba(255,128,0,0.502). The provider is added to this
// widget's own style context, so its children are not styled by it.
void set_background(GtkWidget* widget, const Color& c) {
    auto* css = gtk_css_provider_new();
    char rule[128];
    std::snprintf(rule, sizeof rule, "* { background-color: rgba(%d,%d,%d,%.3f); }", c.r, c.g, c.b, c.a / 255.0);
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference.
    g_object_unref(css);
}

void set_icon(GtkWindow* window, const Icon& icon) {
    // The pixbuf reads width * height * 4 bytes, so the data must be exactly that long: 4096 for a
    // 32x32 icon. The product is taken in size_t so that it does not wrap in a narrower type.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) return;
    // Copies the pixels, so the icon on the window does not depend on the caller's buffer.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Eight bits per channel with alpha, and rows without padding: a 32 pixel row takes 128 bytes.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                                  int(icon.height), int(icon.width * 4));
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
}

// window.open and target=_blank open nothing.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE passes the decision on to the handler that track_page connects, which judges ordinary
    // navigations.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// With no webview returned, WebKit opens no new window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WindowImpl*>(data)->notify({WindowEvent::Kind::CloseRequested});
    // FALSE lets GTK go on and destroy the window; listeners are told of the request but cannot
    // refuse it.
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    // Connected to both focus-in and focus-out; the event itself says which one it is.
    static_cast<WindowImpl*>(data)->notify({WindowEvent::Kind::Focused, event->in != 0});
    return FALSE;
}

// One event covers size and position, so each is compared with the last known value. A window
// moved from 0,0 to 10,0 at the same size reports Moved but not Resized.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    auto keep = w.shared_from_this();  // a listener may close the window
    if (event->width != w.last_width || event->height != w.last_height) {
        // Stored before the listeners run, so an event caused by a listener is compared with the
        // new size.
        w.last_width = event->width;
        w.last_height = event->height;
        w.notify({WindowEvent::Kind::Resized});
        if (w.closed) return FALSE;
    }
    if (event->x != w.last_x || event->y != w.last_y) {
        w.last_x = event->x;
        w.last_y = event->y;
        w.notify({WindowEvent::Kind::Moved});
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<WindowImpl*>(data)->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

// Files dropped on the webview: with the framework's handling on, the page does not navigate to
// them; the drop is reported to the page as the event "weft://drag-drop" with the paths.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    // FALSE leaves the drop to WebKit's own handling, as it does below for a drop without a URI
    // list, such as dragged text.
    if (!w.drag_drop) return FALSE;
    GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
    GList* targets = gdk_drag_context_list_targets(context);
    if (!g_list_find(targets, GDK_ATOM_TO_POINTER(uris))) return FALSE;
    // Only requests the data, which arrives in on_drag_data; that handler also finishes the drag.
    gtk_drag_get_data(widget, context, uris, time);
    return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                  guint time, gpointer user) {
    auto& w = *static_cast<WindowImpl*>(user);
    if (!w.drag_drop) return;
    // Keeps WebKit's own handler from receiving the data and acting on the files.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    Json paths = Json::array();
    if (gchar** list = gtk_selection_data_get_uris(data)) {
        for (gchar** u = list; *u; ++u) {
            if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                paths.push_back(path);
                g_free(path);
            }
        }
        g_strfreev(list);
    }
    // Reports success and tells the source not to delete the files.
    gtk_drag_finish(context, TRUE, FALSE, time);
    if (auto app = w.app.lock()) {
        Json payload{{"paths", paths}, {"position", {{"x", x}, {"y", y}}}};
        // The filter compares addresses of windows, so only the window that took the drop is
        // chosen.
        deliver_event(*app, "weft://drag-drop", payload.dump(), [&w](const WindowImpl& t) { return &t == &w; });
    }
}

// A new document: the old one's images, menus and bars go with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Waits for the commit, because a load that never commits leaves the old document in place.
    if (event == WEBKIT_LOAD_COMMITTED) document_gone(*static_cast<WindowImpl*>(data));
}

// Takes the window apart in an order that keeps its pointers usable for the steps that need them.
// Destroyed is sent after the webview's handlers are disconnected and before the listeners are
// dropped.
void on_destroy(GtkWidget*, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    // Removing the window from the application may release the last other reference, and `w` is
    // still used after that.
    auto keep = w.shared_from_this();
    // Set first, so that operations and idle checks still to come turn away instead of touching
    // widgets being destroyed.
    w.closed = true;
    document_gone(w);
    disconnect_bridge(w);
    // These handlers hold a plain pointer to the window, which must not be used once the window is
    // gone.
    g_signal_handlers_disconnect_by_data(w.webview, &w);
    // The box of a hidden window sits in the offscreen window, so destroying the main window does
    // not take it along.
    if (w.offscreen) {
        GtkWidget* off = w.offscreen;
        w.offscreen = nullptr;
        gtk_widget_destroy(off);
    }
    w.navigation_handlers.clear();
    w.page.listeners.clear();
    w.notify({WindowEvent::Kind::Destroyed});
    w.window_listeners.clear();
    // Gives back the reference taken when the webview was built.
    g_clear_object(&w.webview);
    g_clear_object(&w.content);
    g_clear_object(&w.accel);
    // The box and the window are plain pointers without a reference, so they are only cleared.
    w.box = nullptr;
    w.window = nullptr;
    if (auto app = w.app.lock()) {
        app->remove_window(&w);
        // The application ends with its last window: its tray icons go while GTK is still there.
        if (app->all_windows().empty()) drop_all_resources(*app);
    }
}

}  // namespace

// Undoes hide_window by moving the box with the webview back into the real window. A window that
// is not off screen is just shown.
void show_window(WindowImpl& w) {
    if (w.offscreen) {
        GtkWidget* off = w.offscreen;
        w.offscreen = nullptr;
        // Removing the box drops the container's reference, which may be the only one; this one
        // keeps the box alive until it is added again.
        g_object_ref(w.box);
        gtk_container_remove(GTK_CONTAINER(off), w.box);
        gtk_container_add(GTK_CONTAINER(w.window), w.box);
        g_object_unref(w.box);
        // Destroyed only after the box has left, or the webview would be destroyed with it.
        gtk_widget_destroy(off);
    }
    gtk_widget_show_all(GTK_WIDGET(w.window));
}

void hide_window(WindowImpl& w) {
    // Already hidden: the box is no longer in the main window, and a second removal would have
    // nothing to take.
    if (w.offscreen) return;
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    gtk_widget_hide(GTK_WIDGET(w.window));
    // Off screen the page keeps painting, so its animation frames keep coming.
    GtkWidget* off = gtk_offscreen_window_new();
    // The same size as before, so hiding does not change the page's layout.
    gtk_widget_set_size_request(off, width, height);
    g_object_ref(w.box);
    gtk_container_remove(GTK_CONTAINER(w.window), w.box);
    gtk_container_add(GTK_CONTAINER(off), w.box);
    g_object_unref(w.box);
    gtk_widget_show_all(off);
    w.offscreen = off;
}

Result<std::shared_ptr<WindowImpl>> build_window(AppImpl& app, WindowSpec spec) {
    // Both refusals come before anything is created, so a failure leaves nothing to clean up.
    if (app.find_window(spec.label)) return fail("a window labelled `" + spec.label + "` already exists");
    if (!app.web_context) return fail("the event loop is not running");
    auto w = std::make_shared<WindowImpl>(spec.label, app.weak_from_this());

    w->content = make_content_manager(app, spec);
    // Context and content manager can be set only at construction, so they are passed here and
    // cannot be changed later.
    w->webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                              "user-content-manager", w->content, nullptr));
    // Turns the floating reference into one the window owns. It keeps the webview alive across the
    // moves between containers until on_destroy releases it.
    g_object_ref_sink(w->webview);
    WebKitSettings* settings = webkit_web_view_get_settings(w->webview);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, app.context.config.developer_tools);
    if (spec.background) {
        GdkRGBA rgba = to_rgba(*spec.background);
        webkit_web_view_set_background_color(w->webview, &rgba);
    }
    w->drag_drop = spec.drag_drop;
    w->adapter = make_webview_adapter(*w);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = GTK_WINDOW(win);
    gtk_window_set_title(w->window, spec.title.c_str());
    const int width = int(std::lround(spec.inner_size.width)), height = int(std::lround(spec.inner_size.height));
    gtk_window_set_default_size(w->window, width, height);
    // A non-resizable window gets its size from its content, so the default size above is not
    // enough; set_size does the same.
    if (!spec.resizable) gtk_widget_set_size_request(GTK_WIDGET(w->webview), width, height);
    if (spec.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = int(std::lround(spec.min_inner_size->width));
        hints.min_height = int(std::lround(spec.min_inner_size->height));
        gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (spec.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(w->window, spec.resizable);
    gtk_window_set_decorated(w->window, spec.decorations);
    gtk_window_set_keep_above(w->window, spec.always_on_top);
    // When both are asked for, staying on top wins.
    gtk_window_set_keep_below(w->window, spec.always_on_bottom && !spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(w->window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(w->window, spec.skip_taskbar);
    gtk_window_set_focus_on_map(w->window, spec.focused);
    if (spec.background) set_background(win, *spec.background);
    if (spec.maximized) gtk_window_maximize(w->window);
    set_icon(w->window, app.context.default_icon);

    // Handlers get a plain pointer and hold no reference. This one is connected before
    // track_page's handler for the same signal, so it sees each decision first.
    g_signal_connect(w->webview, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
    g_signal_connect(w->webview, "create", G_CALLBACK(on_create), w.get());
    g_signal_connect(w->webview, "drag-drop", G_CALLBACK(on_drag_drop), w.get());
    g_signal_connect(w->webview, "drag-data-received", G_CALLBACK(on_drag_data), w.get());
    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), w.get());
    g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus), w.get());
    g_signal_connect(win, "focus-out-event", G_CALLBACK(on_focus), w.get());
    g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), w.get());
    g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), w.get());
    g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), w.get());
    track_page(*w);
    g_signal_connect(w->webview, "load-changed", G_CALLBACK(on_load_changed), w.get());  // after the page's own tracking
    connect_bridge(*w);

    w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The webview takes all the space that other children of the box leave.
    gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->webview), TRUE, TRUE, 0);
    if (spec.visible) {
        gtk_container_add(GTK_CONTAINER(win), w->box);
    } else {
        // An initially invisible window starts in the state hide_window would leave it in, so its
        // page can load and paint, and show_window later needs no special case.
        GtkWidget* off = gtk_offscreen_window_new();
        gtk_widget_set_size_request(off, width, height);
        gtk_container_add(GTK_CONTAINER(off), w->box);
        w->offscreen = off;
    }
    app.add_window(w);
    refresh_bar(app, *w);  // the application's menu, when one is set
    if (spec.visible) {
        gtk_widget_show_all(win);
        if (spec.focused) gtk_widget_grab_focus(GTK_WIDGET(w->webview));
    } else {
        gtk_widget_show_all(w->offscreen);
    }
    // Comes last, so that the handlers connected above see the load from its start. An empty
    // address starts no load.
    if (!spec.url.empty()) webkit_web_view_load_uri(w->webview, spec.url.c_str());
    return w;
}

}  // namespace weft::gtk
