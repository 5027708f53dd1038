// The built-in plugins' manifests. The default sets decide which built-in commands pages may
// call: queries, events, paths, images, menus, tray and two internal toggles; every window change
// goes through the application's own window commands instead.
#include "weft/plugin_manifests.hpp"

#include <initializer_list>

#include "weft/context.hpp"

namespace weft {

namespace {

using Names = std::initializer_list<std::string_view>;

// Stands for the framework-version query, whose name is formed from the framework's name.
constexpr std::string_view kFrameworkVersion = "<framework>_version";

// One row of the built-in table. Names is an initializer_list, which refers to its strings without
// owning them, so rows must live in a static table such as kPlugins; a list copied out of a
// temporary row would dangle.
struct Plugin {
    std::string_view name;
    // Each name here gets an allow and a deny permission, whether or not it is in the default set.
    // The framework-version placeholder stands last in its row although its own '<' would sort
    // before the letters.
    Names commands;  // in byte order
    // Must be a subset of `commands`, and nothing checks this: a name found only here would put an
    // id into the default set that the manifest never defines.
    Names defaults;  // commands of the default set, in stored order
};

// The app, webview and window rows have defaults that cover only part of their commands; in the
// other rows both lists hold the same names in different orders. Leaving a command out of the
// defaults does not remove it: its permissions still exist and can be named one by one.
const Plugin kPlugins[] = {
    {"app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers", "identifier",
      "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
      "supports_multiple_windows", "version", kFrameworkVersion},
     {"version", "name", kFrameworkVersion, "identifier", "bundle_type", "register_listener", "remove_listener",
      "supports_multiple_windows"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}, {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"},
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
      "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}, {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
    {"webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
      "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
      "webview_hide", "webview_position", "webview_show", "webview_size"},
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window",
     {"activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
      "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
      "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize",
      "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "request_user_attention",
      "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
      "set_badge_count", "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
      "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
      "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
      "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
      "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
      "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
      "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme", "title",
      "toggle_maximize", "unmaximize", "unminimize"},
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
      "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
      "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"}},
};

// The default set of "core": the plugins' default sets, in this order.
constexpr std::string_view kCoreDefaults[] = {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"};

// Turns a table entry into the real command name. plugin_manifest and builtin_plugin_commands both
// pass table entries through here, so the placeholder never reaches a permission or the command
// list.
std::string command_name(std::string_view c) {
    if (c == kFrameworkVersion) return std::string(framework_name) + "_version";
    return std::string(c);
}

// Used for the core set and the plugin sets alike. The fixed identifier "default" is also the last
// part of the references that add_builtin_manifests writes, such as "core:path:default", so the
// two must change together.
acl::PermissionSetDef default_set(std::vector<std::string> members) {
    acl::PermissionSetDef set;
    set.identifier = "default";
    set.permissions = std::move(members);
    return set;
}

// Defines permissions for all the plugin's commands first, then names the allowed ones in the
// default set. The set carries only ids; what an id permits is in the definitions made by
// add_command_permissions.
acl::PermissionManifest plugin_manifest(const Plugin& p) {
    acl::PermissionManifest m;
    for (std::string_view c : p.commands) add_command_permissions(m, command_name(c));
    std::vector<std::string> members;
    // Built with the same prefix and the same two helpers as the definitions, so the ids match
    // exactly. Members keep the order of the table's defaults.
    for (std::string_view c : p.defaults) members.push_back(permission_id("allow-", command_name(c)));
    m.default_set = default_set(std::move(members));
    return m;
}

}  // namespace

// Only the command's underscores become dashes; the prefix is taken as it is. For example,
// "allow-" and "app_hide" give "allow-app-hide". Commands that differ only in '_' against '-'
// would share one id.
std::string permission_id(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    for (char c : command) id.push_back(c == '_' ? '-' : c);
    return id;
}

// Adds a pair of definitions for one command. For "app_hide" these are "allow-app-hide", which
// lists the command as allowed, and "deny-app-hide", which lists it as denied.
void add_command_permissions(acl::PermissionManifest& manifest, std::string_view command) {
    acl::PermissionDef allow;
    allow.identifier = permission_id("allow-", command);
    // The command keeps its underscores here; only the identifier has the dashed form.
    allow.allowed_commands = {std::string(command)};
    acl::PermissionDef deny;
    deny.identifier = permission_id("deny-", command);
    deny.denied_commands = {std::string(command)};
    // The key is copied from the identifier before the definition is moved from, because std::move
    // is only a cast and a map entry builds its key first.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
}

// Adds one "core" manifest that only groups the plugins' default sets, then one manifest per
// plugin. emplace leaves an existing key alone, so an entry already in the map under one of these
// names stays as it was.
void add_builtin_manifests(std::map<std::string, acl::PermissionManifest>& into) {
    acl::PermissionManifest core;
    std::vector<std::string> members;
    // Each reference is the plugin's key in the map, as built in the last loop below, followed by
    // ":default". A plugin added to kPlugins but not to kCoreDefaults gets its manifest, yet stays
    // out of the core default set.
    for (std::string_view p : kCoreDefaults) members.push_back("core:" + std::string(p) + ":default");
    core.default_set = default_set(std::move(members));
    into.emplace("core", std::move(core));
    for (const Plugin& p : kPlugins) into.emplace("core:" + std::string(p.name), plugin_manifest(p));
}

// Lists the full command set of each plugin, including commands outside its default set, under
// real names with underscores rather than permission ids. Plugins and commands keep the table's
// order.
std::vector<PluginCommands> builtin_plugin_commands() {
    std::vector<PluginCommands> out;
    for (const Plugin& p : kPlugins) {
        PluginCommands entry{p.name, {}};
        for (std::string_view c : p.commands) entry.commands.push_back(command_name(c));
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace weft
