// The dispatcher's arms of the remote-desktop group; each runs as a task of its own.
#pragma once

#include "base/arm.hpp"

namespace tavro::remote {

void tavro_rd_start_arm(weft::Request&& request);
void tavro_rd_set_password_arm(weft::Request&& request);
void tavro_rd_new_password_arm(weft::Request&& request);
void tavro_rd_info_arm(weft::Request&& request);

}  // namespace tavro::remote
