// The recycle bin: entries go where the user can restore them (on Linux the freedesktop Trash of
// the entry's volume). Nothing is ever deleted for good: an entry that cannot be trashed fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <weft/result.hpp>

namespace tavro::file_manager {

inline constexpr std::string_view kTrashResolveStep = "trash: cannot resolve the path: ";
inline constexpr std::string_view kTrashMoveStep = "trash: cannot move the item to the trash: ";

// Trashes the paths in order (relative ones against the current folder); the first failure ends
// the request with the failed step's prefix and what went wrong. An empty list succeeds.
weft::Status send_to_trash(const std::vector<std::string>& paths);

}  // namespace tavro::file_manager
