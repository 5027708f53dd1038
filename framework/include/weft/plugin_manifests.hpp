// The permission manifests of the framework's built-in plugins, kept beside the plugins: "core" and
// one manifest per plugin ("core:app", "core:window", ...), each command with an allow- and a
// deny-permission, and a default set naming what pages may call.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "weft/acl.hpp"

namespace weft {

// "allow-" / "deny-" followed by `command` with "_" written as "-".
std::string permission_id(std::string_view prefix, std::string_view command);

// Adds the allow- and the deny-permission of `command`.
void add_command_permissions(acl::PermissionManifest& manifest, std::string_view command);

// Adds "core" and the built-in plugins' manifests under their keys.
void add_builtin_manifests(std::map<std::string, acl::PermissionManifest>& into);

// Each built-in plugin's name and its manifest's commands, in byte order.
struct PluginCommands {
    std::string_view plugin;
    std::vector<std::string> commands;
};
std::vector<PluginCommands> builtin_plugin_commands();

}  // namespace weft
