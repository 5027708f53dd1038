// Page addresses for the permission check, read with the URL parser the framework links privately.
#include <url/url.hpp>

#include "weft/acl.hpp"

namespace weft::acl {

std::optional<PageAddress> PageAddress::parse(std::string_view address) {
    auto url = tavro::url::parse(address);
    if (!url) return std::nullopt;
    PageAddress out;
    out.scheme_ = std::string(url->scheme());
    if (auto host = url->host()) out.host_ = std::string(*host);
    out.port_ = url->port();
    return out;
}

bool PageAddress::same_origin(const PageAddress& other) const {
    return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
}

}  // namespace weft::acl
