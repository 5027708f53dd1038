// The framework's built-in plugins, served after the permission check has let a call through.
#pragma once

#include <string_view>

#include "weft/invoke.hpp"

namespace weft {
class AppImpl;
class WindowImpl;

namespace gtk {

// Each serves `command` of its plugin and answers the request exactly once.
void serve_app(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_event(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_window(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_webview(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_path(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_image(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_menu(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_tray(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);
void serve_resources(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req);

// The window a query names by its `label` argument, the caller's own when none is given.
Result<std::shared_ptr<WindowImpl>> target_window(AppImpl& app, WindowImpl& caller, const Request& req);

}  // namespace gtk
}  // namespace weft
