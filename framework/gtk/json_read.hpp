// Reading a call's JSON arguments: fast for long texts, with nlohmann's own parser as the reference.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace weft::gtk {

// The parsed value, or nothing when `text` is not JSON.
std::optional<nlohmann::json> read_json(std::string_view text);

}  // namespace weft::gtk
