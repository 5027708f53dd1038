// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void tavro_rd_start_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::remote {

inline constexpr Arm tavro_rd_start_arm = nullptr;
inline constexpr Arm tavro_rd_set_password_arm = nullptr;
inline constexpr Arm tavro_rd_new_password_arm = nullptr;
inline constexpr Arm tavro_rd_info_arm = nullptr;

}  // namespace tavro::remote
