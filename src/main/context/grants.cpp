// The resolved grants: every granted key carries the same four grants.
#include <algorithm>
#include <stdexcept>

#include <tavro/product.hpp>
#include <weft/plugin_manifests.hpp>

#include "main/context/permissions.hpp"

namespace tavro::context {

namespace {

constexpr std::string_view kWindows[] = {"main", "tavro-battle-*", "private-*"};

weft::acl::CommandGrant grant_for(std::optional<std::string> host) {
    weft::acl::CommandGrant g;
    for (std::string_view w : kWindows) g.windows.emplace_back(std::string(w));
    if (!host) {
        g.local = true;
        return g;
    }
    auto pattern = weft::acl::UrlPattern::compile("https", *host);
    if (!pattern) throw std::runtime_error("grant pattern: " + pattern.error());
    g.remote = std::move(*pattern);
    return g;
}

}  // namespace

std::vector<weft::acl::CommandGrant> make_grants() {
    std::vector<weft::acl::CommandGrant> grants;
    grants.push_back(grant_for(std::nullopt));
    grants.push_back(grant_for(std::string(product::panel_host)));
    grants.push_back(grant_for(std::string(product::globe_host)));
    grants.push_back(grant_for("*." + std::string(product::maker_domain)));
    return grants;
}

weft::acl::Authority build_authority() {
    weft::acl::Authority a;
    a.manifests.emplace(std::string(app_manifest_key), app_manifest());
    weft::add_builtin_manifests(a.manifests);  // the framework's own, kept beside its plugins

    std::vector<std::string> keys(own_commands().begin(), own_commands().end());
    auto builtin = weft::acl::expand(a, "core", "core:default");
    if (!builtin) throw std::runtime_error("core permissions: " + builtin.error());
    if (!builtin->denied.empty()) throw std::runtime_error("core permissions deny " + builtin->denied.front());
    keys.insert(keys.end(), builtin->allowed.begin(), builtin->allowed.end());
    std::sort(keys.begin(), keys.end());
    for (auto& key : keys) {
        // Each key gets its own copies of the patterns.
        if (!a.allowed.emplace(std::move(key), make_grants()).second)
            throw std::runtime_error("permission key granted twice");
    }
    a.has_app_manifest = true;
    return a;
}

}  // namespace tavro::context
