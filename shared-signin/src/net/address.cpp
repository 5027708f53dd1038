// The browser address that turns a ticket into the panel's web session.
#include "shared_signin/net.hpp"
#include "shared_signin/text.hpp"

namespace tavro::shared_signin {

// Works byte by byte, so a multi-byte character becomes several escapes. "/" is 0x2F: the high
// half gives "2", the low half "F", hence "%2F". The unsigned loop variable keeps the table index
// within 0 to 15 for bytes from 0x80 up.
std::string percent_encode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Drops scheme and host, so the result names only a place on the base address's own host. Leading
// slashes are folded into one because browsers read "//name" as a host.
std::string normalize_next(std::string_view address) {
    // Trimming requires valid UTF-8, so other text is used untrimmed.
    std::string_view text = is_valid_utf8(address) ? trim_unicode_space(address) : address;
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
    auto at = text.find_first_of("/?#");
    std::string result;
    if (at == std::string_view::npos) {
        result = "/";
    } else if (text[at] == '/') {
        result = std::string(text.substr(at));
    } else {
        // A query or fragment directly after the host gets its slash here: "host?a=1" becomes
        // "/?a=1".
        result = "/" + std::string(text.substr(at));
    }
    while (result.size() >= 2 && result[0] == '/' && result[1] == '/') result.erase(0, 1);
    if (result.empty()) result = "/";
    return result;
}

std::string session_url(std::string_view base, std::string_view ticket, std::string_view next) {
    return std::string(base) + "/api/sso/session?ticket=" + percent_encode(ticket) + "&next=" + percent_encode(next);
}

}  // namespace tavro::shared_signin
