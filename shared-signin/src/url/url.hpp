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
    std::string_view slice(std::uint32_t from, std::uint32_t to) const {
        return std::string_view(href_).substr(from, to - from);
    }

    // href_ = scheme ':' ['//' [username [':' password] '@'] host [':' port]] ['/.'] path
    //         ['?' query] ['#' fragment]; each field below is an offset into href_.
    std::string href_;
    std::uint32_t scheme_end_ = 0;  // the ':' after the scheme
    std::uint32_t username_start_ = 0, username_end_ = 0;
    std::uint32_t password_start_ = 0, password_end_ = 0;
    std::uint32_t host_start_ = 0, host_end_ = 0;
    std::uint32_t path_start_ = 0, path_end_ = 0;
    std::uint32_t query_end_ = 0;  // the query is [path_end_ + 1, query_end_) when present
    std::optional<std::uint16_t> port_;
    bool has_host_ = false, has_query_ = false, has_fragment_ = false, opaque_path_ = false,
         special_ = false;
};

// Parses `input` (optionally against `base`); nullopt on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace tavro::url
