// The group's one serial lane: every command of the group runs there, off the event loop (any
// of them can wait on a slow or hung file system), one at a time in the order they arrived.
#pragma once

#include <string_view>

namespace tavro::file_manager {

inline constexpr std::string_view kLane = "file_manager";

}  // namespace tavro::file_manager
