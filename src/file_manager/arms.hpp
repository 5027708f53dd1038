// The dispatcher's arms of this group: each moves its request onto the group's lane (lane.hpp),
// where it reads its arguments, runs the gate, then calls its body (commands.hpp).
#pragma once

#include "base/arm.hpp"

namespace tavro::file_manager {

void fm_roots_arm(weft::Request&& request);
void fm_list_arm(weft::Request&& request);
void fm_search_arm(weft::Request&& request);
void fm_preview_arm(weft::Request&& request);
void fm_open_arm(weft::Request&& request);
void fm_new_file_arm(weft::Request&& request);
void fm_mkdir_arm(weft::Request&& request);
void fm_trash_arm(weft::Request&& request);
void fm_rename_arm(weft::Request&& request);
void fm_move_arm(weft::Request&& request);
void fm_copy_arm(weft::Request&& request);
void fm_props_arm(weft::Request&& request);

}  // namespace tavro::file_manager
