// The shell's own update: the installer in chunks, then its start and the exit. An arm not built
// yet is a null entry, which the dispatcher answers as not handled.
#pragma once

#include "base/arm.hpp"

namespace tavro {

inline constexpr Arm tavro_update_begin_arm = nullptr;
inline constexpr Arm tavro_update_chunk_arm = nullptr;
inline constexpr Arm tavro_update_install_arm = nullptr;

}  // namespace tavro
