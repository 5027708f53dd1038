// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void tavro_dorvel_begin_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::dorvel {

inline constexpr Arm tavro_dorvel_begin_arm = nullptr;
inline constexpr Arm tavro_dorvel_chunk_arm = nullptr;
inline constexpr Arm tavro_dorvel_cancel_arm = nullptr;
inline constexpr Arm tavro_dorvel_launch_arm = nullptr;
inline constexpr Arm tavro_dorvel_installed_arm = nullptr;
inline constexpr Arm tavro_dorvel_install_arm = nullptr;

}  // namespace tavro::dorvel
