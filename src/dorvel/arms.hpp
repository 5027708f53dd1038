// The dispatcher's arms of this group.
#pragma once

#include "base/arm.hpp"

namespace tavro::dorvel {

// Transfer into the catalog slot (sync).
void tavro_dorvel_begin_arm(weft::Request&& request);
void tavro_dorvel_chunk_arm(weft::Request&& request);
void tavro_dorvel_cancel_arm(weft::Request&& request);
// Opens an installed program (sync).
void tavro_dorvel_launch_arm(weft::Request&& request);
// Spawned; their work runs on the blocking pool.
void tavro_dorvel_installed_arm(weft::Request&& request);
void tavro_dorvel_install_arm(weft::Request&& request);

}  // namespace tavro::dorvel
