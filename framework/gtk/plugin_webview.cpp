// The webview plugin: the list of webviews, their position and size, and the developer tools toggle.
#include <gtk/gtk.h>

#include "app_impl.hpp"
#include "plugins.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

void serve_webview(AppImpl& app, WindowImpl& caller, std::string_view c, Request&& req) {
    if (c == "get_all_webviews") {
        Json list = Json::array();
        // The window's label serves for both fields because a window here has a single webview.
        // Closed windows may still be in the list and are skipped.
        for (auto& w : app.all_windows())
            if (!w->closed) list.push_back({{"label", w->label}, {"windowLabel", w->label}});
        return req.resolver.resolve(list);
    }
    // The list above needs no target; everything below acts on one window, so an unknown label is
    // rejected here.
    auto target = target_window(app, caller, req);
    if (!target) return req.resolver.reject(target.error());
    WindowImpl& w = **target;
    GtkWidget* view = GTK_WIDGET(w.webview);
    // GTK measures in logical pixels while the answers are in device pixels: a view 800 wide at
    // scale 2 is reported as 1600.
    const int s = gtk_widget_get_scale_factor(view);
    if (c == "webview_position") {
        GtkAllocation a;
        gtk_widget_get_allocation(view, &a);
        return req.resolver.resolve(Json{{"x", a.x * s}, {"y", a.y * s}});
    }
    if (c == "webview_size") {
        GtkAllocation a;
        gtk_widget_get_allocation(view, &a);
        return req.resolver.resolve(Json{{"width", a.width * s}, {"height", a.height * s}});
    }
    if (c == "internal_toggle_devtools") {
        // The inspector exists only where developer extras are switched on; otherwise nothing happens.
        WebKitSettings* settings = webkit_web_view_get_settings(w.webview);
        if (webkit_settings_get_enable_developer_extras(settings)) {
            WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.webview);
            // An inspector in a window of its own is not attached but does have a web view, so
            // both tests are needed to tell that it is open.
            if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
                webkit_web_inspector_close(inspector);
            else
                webkit_web_inspector_show(inspector);
        }
        return req.resolver.resolve(nullptr);
    }
    req.resolver.reject("plugin:webview|" + std::string(c) + " is not supported on this platform");
}

}  // namespace weft::gtk
