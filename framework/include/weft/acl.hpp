// Permission vocabulary and the resolved grants that the permission check reads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/result.hpp"

namespace weft::acl {

struct PermissionDef {
    std::optional<std::uint64_t> version;
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<nlohmann::json>> allowed_scopes;
    std::optional<std::vector<nlohmann::json>> denied_scopes;
    std::optional<std::vector<std::string>> platforms;
};

struct PermissionSetDef {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // references, in stored order
};

struct PermissionManifest {
    std::optional<PermissionSetDef> default_set;
    std::map<std::string, PermissionDef> permissions;
    std::map<std::string, PermissionSetDef> permission_sets;
    std::optional<nlohmann::json> scope_data;
};

// "*" stands for any run of characters (the empty run included); everything else for itself.
class LabelPattern {
public:
    explicit LabelPattern(std::string pattern) : pattern_(std::move(pattern)) {}
    bool matches(std::string_view label) const;
    const std::string& text() const { return pattern_; }

private:
    std::string pattern_;
};

// What the permission check reads of a page's address: scheme, host and port, as a browser's URL
// parser gives them (lower-case scheme, canonical host, no port when it is the scheme's default).
class PageAddress {
public:
    // Nothing when `address` is not an absolute URL.
    static std::optional<PageAddress> parse(std::string_view address);

    const std::string& scheme() const { return scheme_; }
    const std::optional<std::string>& host() const { return host_; }
    std::optional<std::uint16_t> port() const { return port_; }
    // Scheme, host and port all equal (an opaque origin such as a custom scheme's is compared so too).
    bool same_origin(const PageAddress& other) const;

private:
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
};

// A remote origin pattern of scheme and host, made as from a URL without a port. The host may be
// "*.domain", which matches every host ending in ".domain" but not the domain itself. It matches the
// scheme's default port only (443 for https); path, query and fragment are unconstrained.
class UrlPattern {
public:
    static Result<UrlPattern> compile(std::string_view scheme, std::string_view host);
    bool matches(const PageAddress& address) const;
    std::string text() const;

private:
    std::string scheme_, host_;
    bool any_subdomain_ = false;
};

struct CommandGrant {
    bool local = false;                  // local: served from the application's assets
    std::optional<UrlPattern> remote;    // set when !local
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<std::string> scope;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Who is calling: the labels and the committed document address (local asset page or remote).
struct Caller {
    std::string_view window_label;
    std::string_view webview_label;
    bool local = false;
    const PageAddress* address = nullptr;  // the committed address when remote
};

struct Authority {
    std::map<std::string, PermissionManifest> manifests;
    GrantTable allowed;
    GrantTable denied;
    bool has_app_manifest = false;

    // The grant that lets `key` through for `caller`, or the refusal text
    // "Command <key> not allowed by ACL".
    Result<const CommandGrant*> check(std::string_view key, const Caller& caller) const;
};

std::string not_allowed_text(std::string_view key);

// The command keys a permission reference stands for. A reference with ":" is split at its last ":"
// into a manifest key and an identifier ("core:window:default"); one without names an entry of
// `manifest`, the manifest that holds it. "default" is the manifest's default set; other identifiers
// name a permission or a named set. Commands of a manifest "core:<plugin>" become
// "plugin:<plugin>|<command>", those of any other manifest keep their bare names. Keys are listed
// once each, in the order first reached.
struct Expansion {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};
Result<Expansion> expand(const Authority& authority, std::string_view manifest, std::string_view reference);
Result<std::vector<std::string>> expand_allowed(const Authority& authority, std::string_view manifest,
                                                std::string_view reference);

// The grant key of `command` of manifest `manifest` ("core:window", "title" -> "plugin:window|title").
std::string command_key(std::string_view manifest, std::string_view command);

}  // namespace weft::acl
