// The one nesting check for JSON read here, a call's arguments and text from outside alike.
#pragma once

#include <string_view>

#include "weft/json_text.hpp"

namespace weft::detail {

// Refuses `text` whose arrays and objects nest deeper than outside_json_depth (strings skipped),
// with "nested deeper than 1024 levels".
Status check_json_depth(std::string_view text);

}  // namespace weft::detail
