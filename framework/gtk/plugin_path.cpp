// The path plugin: the user's and the application's folders, and lexical path operations.
#include <glib.h>
#include <unistd.h>

#include <filesystem>

#include "app_impl.hpp"
#include "plugins.hpp"

namespace weft::gtk {

namespace {

namespace fs = std::filesystem;

std::string text(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "." : s;
}

std::optional<std::string> special(GUserDirectory d) {
    const char* p = g_get_user_special_dir(d);
    return p ? std::optional<std::string>(p) : std::nullopt;
}

std::optional<std::string> executable_dir() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::nullopt : std::optional<std::string>(exe.parent_path().string());
}

std::optional<std::string> directory(std::string_view name, const std::string& id) {
    const fs::path data = g_get_user_data_dir(), config = g_get_user_config_dir(), cache = g_get_user_cache_dir();
    if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
    if (name == "cache") return cache.string();
    if (name == "config") return config.string();
    if (name == "data" || name == "localData") return data.string();
    if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
    if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
    if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
    if (name == "home") return std::string(g_get_home_dir());
    if (name == "runtime") return std::string(g_get_user_runtime_dir());
    if (name == "temp") return std::string(g_get_tmp_dir());
    if (name == "font") return (data / "fonts").string();
    if (name == "executable") return (fs::path(g_get_home_dir()) / ".local" / "bin").string();
    if (name == "resource") return executable_dir();
    if (name == "appConfig") return (config / id).string();
    if (name == "appData" || name == "appLocalData") return (data / id).string();
    if (name == "appCache") return (cache / id).string();
    if (name == "appLog") return (data / id / "logs").string();
    return std::nullopt;
}

Result<Json> serve(AppImpl& app, std::string_view c, const Request& req) {
    if (c == "resolve_directory") {
        auto name = arg_string(req, "directory");
        if (!name) return fail(name.error());
        auto sub = arg_opt_string(req, "path");
        if (!sub) return fail(sub.error());
        auto base = directory(*name, app.context.config.identifier);
        if (!base) return fail("the folder `" + *name + "` is not known on this system");
        return Json(text(*sub ? fs::path(*base) / **sub : fs::path(*base)));
    }
    if (c == "resolve" || c == "join") {
        auto parts = arg_string_list(req, "paths");
        if (!parts) return fail(parts.error());
        fs::path out;
        if (c == "resolve") {
            char* cwd = g_get_current_dir();
            out = cwd;
            g_free(cwd);
        }
        for (const auto& p : *parts) {
            if (c == "join" && fs::path(p).is_absolute() && !out.empty())
                out /= fs::path(p).relative_path();
            else
                out /= p;
        }
        return Json(text(out));
    }
    auto path = arg_string(req, "path");
    if (!path) return fail(path.error());
    const fs::path p(*path);
    if (c == "normalize") return Json(text(p));
    if (c == "is_absolute") return Json(p.is_absolute());
    if (c == "dirname") {
        fs::path n = fs::path(text(p));
        return Json(n.has_parent_path() && n != n.root_path() ? text(n.parent_path()) : (n.is_absolute() ? "/" : "."));
    }
    if (c == "extname") {
        auto ext = fs::path(text(p)).filename().extension().string();
        return Json(ext.empty() ? ext : ext.substr(1));
    }
    if (c == "basename") {
        auto ext = arg_opt_string(req, "ext");
        if (!ext) return fail(ext.error());
        std::string name = fs::path(text(p)).filename().string();
        if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext))
            name.resize(name.size() - (*ext)->size());
        return Json(name);
    }
    return fail("plugin:path|" + std::string(c) + " is not supported on this platform");
}

}  // namespace

void serve_path(AppImpl& app, WindowImpl&, std::string_view command, Request&& req) {
    answer(req, serve(app, command, req));
}

}  // namespace weft::gtk
