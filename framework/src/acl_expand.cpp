// Expansion of permission references (sets and permissions) into command keys.
#include <algorithm>
#include <set>

#include "weft/acl.hpp"

namespace weft::acl {

namespace {

constexpr std::string_view core_prefix = "core:";

struct Expander {
    const Authority& authority;
    Expansion out;
    std::set<std::string> seen_allowed, seen_denied;
    std::vector<std::string> stack;  // "manifest:identifier" of the sets being expanded

    static void add(std::vector<std::string>& list, std::set<std::string>& seen, std::string key) {
        if (seen.insert(key).second) list.push_back(std::move(key));
    }

    Status set(const std::string& manifest, const std::string& where, const PermissionSetDef& def) {
        if (std::find(stack.begin(), stack.end(), where) != stack.end())
            return fail("permission set `" + where + "` refers to itself");
        stack.push_back(where);
        for (const auto& member : def.permissions) {
            auto st = reference(manifest, member);
            if (!st) return st;
        }
        stack.pop_back();
        return {};
    }

    Status reference(std::string_view holder, std::string_view ref) {
        std::string manifest(holder), id(ref);
        if (auto colon = ref.rfind(':'); colon != std::string_view::npos) {
            manifest = std::string(ref.substr(0, colon));
            id = std::string(ref.substr(colon + 1));
        }
        auto m = authority.manifests.find(manifest);
        if (m == authority.manifests.end()) return fail("unknown permission manifest `" + manifest + "`");
        const PermissionManifest& pm = m->second;
        const std::string where = manifest + ":" + id;
        if (id == "default") {
            if (!pm.default_set) return fail("permission manifest `" + manifest + "` has no default set");
            return set(manifest, where, *pm.default_set);
        }
        if (auto p = pm.permissions.find(id); p != pm.permissions.end()) {
            for (const auto& c : p->second.allowed_commands)
                add(out.allowed, seen_allowed, command_key(manifest, c));
            for (const auto& c : p->second.denied_commands) add(out.denied, seen_denied, command_key(manifest, c));
            return {};
        }
        if (auto s = pm.permission_sets.find(id); s != pm.permission_sets.end())
            return set(manifest, where, s->second);
        return fail("unknown permission `" + where + "`");
    }
};

}  // namespace

std::string command_key(std::string_view manifest, std::string_view command) {
    if (manifest.starts_with(core_prefix) && manifest.size() > core_prefix.size())
        return "plugin:" + std::string(manifest.substr(core_prefix.size())) + "|" + std::string(command);
    return std::string(command);
}

Result<Expansion> expand(const Authority& authority, std::string_view manifest, std::string_view reference) {
    Expander e{authority, {}, {}, {}, {}};
    auto st = e.reference(manifest, reference);
    if (!st) return fail(std::move(st).error());
    return std::move(e.out);
}

Result<std::vector<std::string>> expand_allowed(const Authority& authority, std::string_view manifest,
                                                std::string_view reference) {
    auto r = expand(authority, manifest, reference);
    if (!r) return fail(std::move(r).error());
    return std::move(r->allowed);
}

}  // namespace weft::acl
