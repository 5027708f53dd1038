// The dispatcher's arms of the terminal group.
#pragma once

#include "base/arm.hpp"

namespace tavro::terminal {

void pty_shells_arm(weft::Request&& request);
void pty_spawn_arm(weft::Request&& request);
void pty_write_arm(weft::Request&& request);
void pty_resize_arm(weft::Request&& request);
void pty_kill_arm(weft::Request&& request);

}  // namespace tavro::terminal
