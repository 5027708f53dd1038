// The permission check: label patterns, remote origin patterns and the grant tables.
#include "weft/acl.hpp"

namespace weft::acl {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool covers_labels(const CommandGrant& grant, const Caller& caller) {
    for (const auto& p : grant.webviews)
        if (p.matches(caller.webview_label)) return true;
    for (const auto& p : grant.windows)
        if (p.matches(caller.window_label)) return true;
    return false;
}

bool origin_matches(const CommandGrant& grant, const Caller& caller) {
    if (grant.local) return caller.local;
    return grant.remote && caller.address != nullptr && grant.remote->matches(*caller.address);
}

}  // namespace

bool LabelPattern::matches(std::string_view label) const {
    // Wildcard match with one backtrack point: the last "*" seen absorbs one more character
    // whenever the literal run after it fails. Linear in practice, never exponential.
    const std::string& p = pattern_;
    std::size_t pi = 0, li = 0;
    std::size_t star = std::string::npos, resume = 0;
    while (li < label.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = li;
        } else if (pi < p.size() && p[pi] == label[li]) {
            ++pi;
            ++li;
        } else if (star != std::string::npos) {
            pi = star + 1;
            li = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

Result<UrlPattern> UrlPattern::compile(std::string_view scheme, std::string_view host) {
    auto bad = [&](std::string_view why) {
        return fail("invalid URL pattern `" + std::string(scheme) + "://" + std::string(host) + "`: " +
                    std::string(why));
    };
    if (scheme.empty()) return bad("empty scheme");
    UrlPattern out;
    for (char c : scheme) {
        char l = ascii_lower(c);
        if (!is_lower_alnum(l) && l != '+' && l != '-' && l != '.') return bad("invalid scheme");
        out.scheme_.push_back(l);
    }
    if (host.substr(0, 2) == "*.") {
        out.any_subdomain_ = true;
        host.remove_prefix(2);
    }
    if (host.empty()) return bad("empty host");
    for (char c : host) {
        // Host names compare in their canonical (lower-case) form, as the URL parser serialises them.
        char l = ascii_lower(c);
        if (l == '*' || l == '/' || l == '?' || l == '#' || l == ':' || l == '@' || l <= ' ')
            return bad("invalid host");
        out.host_.push_back(l);
    }
    return out;
}

bool UrlPattern::matches(const PageAddress& address) const {
    // No port in the pattern: the scheme's default port only, which the parser leaves out.
    if (address.scheme() != scheme_ || address.port()) return false;
    const auto& host = address.host();
    if (!host) return false;
    if (!any_subdomain_) return *host == host_;
    // "*.domain": at least one character, then ".domain"; the domain itself does not match.
    return host->size() > host_.size() + 1 && host->ends_with(host_) &&
           (*host)[host->size() - host_.size() - 1] == '.';
}

std::string UrlPattern::text() const { return scheme_ + "://" + (any_subdomain_ ? "*." : "") + host_; }

std::string not_allowed_text(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}

Result<const CommandGrant*> Authority::check(std::string_view key, const Caller& caller) const {
    // Without a manifest of its own the application's commands are not checked; built-in ones always are.
    const bool builtin = key.starts_with(plugin_prefix);
    if (!builtin && !has_app_manifest) return static_cast<const CommandGrant*>(nullptr);

    // A denied key is refused for every caller, whatever origin or labels its entries name.
    if (denied.find(key) != denied.end()) return fail(not_allowed_text(key));

    auto it = allowed.find(key);
    if (it == allowed.end()) return fail(not_allowed_text(key));
    for (const auto& grant : it->second)
        if (origin_matches(grant, caller) && covers_labels(grant, caller)) return &grant;
    return fail(not_allowed_text(key));
}

}  // namespace weft::acl
