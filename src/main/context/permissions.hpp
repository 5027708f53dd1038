// The permission data of the application context: manifests and resolved grants.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <weft/acl.hpp>

namespace tavro::context {

// Key of the application's own manifest in the manifest map.
inline constexpr std::string_view app_manifest_key = "__app-acl__";

// The application's own commands that have permissions and grants.
std::span<const std::string_view> own_commands();

// "allow-" / "deny-" followed by `command` with "_" written as "-".
std::string permission_id(std::string_view prefix, std::string_view command);

// One allow- and one deny-permission for each own command; no default set.
weft::acl::PermissionManifest app_manifest();

// The four grants every granted key carries: local, then https on the panel host, on the
// globe-service host and on any subdomain of the maker's domain; each for the windows "main",
// "tavro-battle-*" and "private-*". Throws std::runtime_error if a pattern does not compile.
std::vector<weft::acl::CommandGrant> make_grants();

// The whole authority: the eleven manifests, the allowed table (own commands and the expansion
// of "core:default"), an empty denied table, and the application-manifest flag set.
weft::acl::Authority build_authority();

}  // namespace tavro::context
