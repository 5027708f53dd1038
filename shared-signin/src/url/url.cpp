#include "url/url.hpp"

namespace tavro::url {

std::string_view Url::scheme() const { return slice(0, scheme_end_); }
std::string_view Url::username() const { return slice(username_start_, username_end_); }
std::string_view Url::password() const { return slice(password_start_, password_end_); }

std::optional<std::string_view> Url::host() const {
    if (!has_host_) return std::nullopt;
    return slice(host_start_, host_end_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }
std::string_view Url::pathname() const { return slice(path_start_, path_end_); }

std::optional<std::string_view> Url::query() const {
    if (!has_query_) return std::nullopt;
    return slice(path_end_ + 1, query_end_);
}

std::optional<std::string_view> Url::fragment() const {
    if (!has_fragment_) return std::nullopt;
    return slice(query_end_ + 1, static_cast<std::uint32_t>(href_.size()));
}

std::string Url::search() const {
    auto q = query();
    return q && !q->empty() ? "?" + std::string(*q) : std::string();
}

std::string Url::hash() const {
    auto f = fragment();
    return f && !f->empty() ? "#" + std::string(*f) : std::string();
}

std::string Url::origin() const {
    const std::string_view s = scheme();
    if (s == "blob") {
        // A blob URL carries the origin of the web URL inside it.
        auto inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
        return "null";
    }
    if (!special_ || s == "file") return "null";
    std::string out;
    out.reserve(host_end_ - username_start_ + s.size() + 9);
    out.append(s).append("://").append(slice(host_start_, host_end_));
    if (port_) out.append(":").append(std::to_string(*port_));
    return out;
}

bool Url::is_special() const { return special_; }
bool Url::has_opaque_path() const { return opaque_path_; }

}  // namespace tavro::url
