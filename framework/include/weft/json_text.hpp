// JSON text written and read by hand where the value tree costs too much, and the one parse for
// JSON that comes from outside the shell (programs' output, stored records, web replies).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "weft/result.hpp"

namespace weft {

using Json = nlohmann::json;

// Appends `s` as a quoted JSON string, byte for byte what the framework's answers and events write
// for that string (invalid UTF-8 becomes U+FFFD, controls are escaped, everything else is kept).
void append_json_string(std::string& out, std::string_view s);

// Deepest nesting of arrays and objects accepted from outside: walking a value (writing it out,
// copying it) recurses once per level.
inline constexpr std::size_t outside_json_depth = 1024;

// Parses JSON from outside. Refuses text nested deeper than outside_json_depth before parsing it,
// and text that is not one JSON value, with the parser's error text.
Result<Json> parse_outside_json(std::string_view text);
// The same with a parser callback (see nlohmann::json::parse): a value the callback discards is
// left out; a discarded top-level value is refused as "discarded".
Result<Json> parse_outside_json(std::string_view text, const Json::parser_callback_t& callback);

}  // namespace weft
