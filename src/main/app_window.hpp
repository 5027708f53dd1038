// A further app window of the panel, in a process of its own.
#pragma once

#include <string_view>

#include <weft/invoke.hpp>

#include "base/panel.hpp"

namespace tavro {

// Checks that `url` is an https address on the panel host, then starts this program again with the
// parsed address (normalised) as its only argument, neither waited for nor left unreaped.
weft::Result<weft::Json> tavro_open_app_window(const Panel& panel, std::string_view url);

void tavro_open_app_window_arm(weft::Request&& request);

}  // namespace tavro
