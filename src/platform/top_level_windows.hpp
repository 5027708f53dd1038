// The display's top-level windows, as its window manager lists them.
#pragma once

#include <cstdint>
#include <vector>

namespace tavro::platform {

// The process ids of the window manager's client windows (EWMH _NET_CLIENT_LIST, each window's
// _NET_WM_PID), in the manager's order, each id once. No display ($DISPLAY unset or not
// reachable), no manager list: none.
std::vector<std::uint32_t> top_level_window_pids();

}  // namespace tavro::platform
