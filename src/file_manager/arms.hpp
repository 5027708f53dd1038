// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void fm_roots_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::file_manager {

inline constexpr Arm fm_roots_arm = nullptr;
inline constexpr Arm fm_list_arm = nullptr;
inline constexpr Arm fm_search_arm = nullptr;
inline constexpr Arm fm_preview_arm = nullptr;
inline constexpr Arm fm_open_arm = nullptr;
inline constexpr Arm fm_new_file_arm = nullptr;
inline constexpr Arm fm_mkdir_arm = nullptr;
inline constexpr Arm fm_trash_arm = nullptr;
inline constexpr Arm fm_rename_arm = nullptr;
inline constexpr Arm fm_move_arm = nullptr;
inline constexpr Arm fm_copy_arm = nullptr;
inline constexpr Arm fm_props_arm = nullptr;

}  // namespace tavro::file_manager
