// Routes "plugin:NAME|CMD" to the plugin NAME.
#include "plugins.hpp"

#include "app_impl.hpp"
#include "bridge.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

// A label of the wrong type is an error, while a missing one means the caller. An unknown window
// and a closed one give the same text.
Result<std::shared_ptr<WindowImpl>> target_window(AppImpl& app, WindowImpl& caller, const Request& req) {
    auto label = arg_opt_string(req, "label");
    if (!label) return fail(label.error());
    if (!*label) return caller.shared_from_this();
    auto w = app.find_window(**label);
    if (!w || w->closed) return fail("window not found");
    return w;
}

void serve_plugin(AppImpl& app, WindowImpl& caller, Request&& req) {
    std::string_view key = req.name;
    // The prefix is cut by length without being compared, so this must only be called with names
    // that begin with "plugin:".
    key.remove_prefix(std::string_view("plugin:").size());
    // The first bar splits the name: "plugin:tray|set_title" gives the plugin "tray" and the
    // command "set_title". Any later bar stays in the command.
    auto bar = key.find('|');
    if (bar == std::string_view::npos) return req.resolver.reject(not_found_text(req.name));
    // Both are views into req.name, so that string must stay unchanged for as long as a handler
    // reads its command.
    std::string_view plugin = key.substr(0, bar), command = key.substr(bar + 1);
    const std::string name = req.name;
    if (plugin == "app") return serve_app(app, caller, command, std::move(req));
    if (plugin == "event") return serve_event(app, caller, command, std::move(req));
    if (plugin == "window") return serve_window(app, caller, command, std::move(req));
    if (plugin == "webview") return serve_webview(app, caller, command, std::move(req));
    if (plugin == "path") return serve_path(app, caller, command, std::move(req));
    if (plugin == "image") return serve_image(app, caller, command, std::move(req));
    if (plugin == "menu") return serve_menu(app, caller, command, std::move(req));
    if (plugin == "tray") return serve_tray(app, caller, command, std::move(req));
    if (plugin == "resources") return serve_resources(app, caller, command, std::move(req));
    req.resolver.reject(not_found_text(name));
}

}  // namespace weft::gtk
