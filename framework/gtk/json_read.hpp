// Reading a call's JSON arguments: fast for long texts, with nlohmann's own parser as the reference.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "weft/json_text.hpp"
#include "weft/result.hpp"

namespace weft::gtk {

// Deepest nesting of arrays and objects that a call's arguments may have: every walk of a value
// (conversion, writing it out, freeing it) recurses once per level. The same limit as outside JSON.
inline constexpr std::size_t max_json_depth = outside_json_depth;

// The parsed value, or why `text` was refused: "not JSON", or "nested deeper than 1024 levels".
Result<nlohmann::json> read_json(std::string_view text);

}  // namespace weft::gtk
