// Host parsing and serialisation (domains, IPv4, IPv6, opaque hosts).
#pragma once

#include <string>
#include <string_view>

namespace tavro::url::detail {

// Parses `input` as the host of a URL and writes its serialisation to `out`.
// `opaque` is true for non-special schemes. Returns false on failure.
bool parse_host(std::string_view input, bool opaque, std::string& out);

}  // namespace tavro::url::detail
