// A WHATWG URL parser: parse, resolve against a base, serialise, origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::url {

class Url {
public:
    // The full serialisation ("href").
    const std::string& href() const { return href_; }
    // Scheme without the trailing ':' (always lower case).
    std::string_view scheme() const;
    std::string_view username() const;
    std::string_view password() const;
    // The serialised host (domain, dotted IPv4, "[v6]", or opaque host); nullopt when the URL has none.
    std::optional<std::string_view> host() const;
    std::optional<std::uint16_t> port() const;  // nullopt when absent or the scheme's default
    std::string_view pathname() const;          // serialised path
    std::optional<std::string_view> query() const;     // without '?'
    std::optional<std::string_view> fragment() const;  // without '#'
    std::string search() const;  // "?query" or "" (WHATWG getter)
    std::string hash() const;    // "#fragment" or ""
    std::string origin() const;  // ASCII serialisation; "null" for opaque origins
    bool is_special() const;
    bool has_opaque_path() const;

private:
    friend class Parser;
    std::string href_;
    // Offsets into href_ of each component; see url.cpp.
    std::uint32_t scheme_end_ = 0, username_end_ = 0, host_start_ = 0, host_end_ = 0, port_end_ = 0,
                  path_end_ = 0, query_end_ = 0;
    std::optional<std::uint16_t> port_;
    bool has_host_ = false, has_query_ = false, has_fragment_ = false, opaque_path_ = false;
    std::uint32_t username_start_ = 0, password_start_ = 0, path_start_ = 0;
};

// Parses `input` (optionally against `base`); nullopt on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace tavro::url
