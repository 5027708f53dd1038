// The app plugin: the product's name, version and identifier, and the framework's own version.
#include <cstdlib>

#include "app_impl.hpp"
#include "plugins.hpp"

namespace weft::gtk {

void serve_app(AppImpl& app, WindowImpl&, std::string_view command, Request&& req) {
    const auto& ctx = app.context;
    const std::string version_cmd = std::string(framework_name) + "_version";
    if (command == "name") return req.resolver.resolve(ctx.package.name);
    if (command == "version") return req.resolver.resolve(ctx.package.version.to_string());
    if (command == "identifier") return req.resolver.resolve(ctx.config.identifier);
    if (command == version_cmd) return req.resolver.resolve(std::string(framework_version));
    if (command == "supports_multiple_windows") return req.resolver.resolve(true);
    if (command == "bundle_type") {
        // Only an AppImage says what it is at run time; a package install does not.
        if (std::getenv("APPIMAGE")) return req.resolver.resolve("appimage");
        return req.resolver.resolve(nullptr);
    }
    if (command == "register_listener" || command == "remove_listener") {
        // Application-level events of other platforms; nothing on this one emits them.
        auto event = arg_string(req, "event");
        if (!event) return req.resolver.reject(event.error());
        auto handler = arg_json(req, "handler");
        if (!handler) return req.resolver.reject(handler.error());
        return req.resolver.resolve(nullptr);
    }
    req.resolver.reject(req.name + " is not supported on this platform");
}

}  // namespace weft::gtk
