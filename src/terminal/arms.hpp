// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void pty_shells_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::terminal {

inline constexpr Arm pty_shells_arm = nullptr;
inline constexpr Arm pty_spawn_arm = nullptr;
inline constexpr Arm pty_write_arm = nullptr;
inline constexpr Arm pty_resize_arm = nullptr;
inline constexpr Arm pty_kill_arm = nullptr;

}  // namespace tavro::terminal
