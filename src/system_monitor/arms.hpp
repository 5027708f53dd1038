// The dispatcher's arms of this group.
#pragma once

#include <string_view>

#include "base/arm.hpp"

namespace tavro::system_monitor {

// The group's serial lane: bodies that walk /proc, read many files or wait on the system bus or
// the display run there, off the event loop, one at a time in the order they arrived.
inline constexpr std::string_view kLane = "system_monitor";

void sysmon_snapshot_arm(weft::Request&& request);
void sysmon_processes_arm(weft::Request&& request);
void sysmon_kill_arm(weft::Request&& request);
void sysmon_priority_arm(weft::Request&& request);
void sysmon_services_arm(weft::Request&& request);
void sysmon_startup_arm(weft::Request&& request);
void sysmon_app_windows_arm(weft::Request&& request);
void sysmon_run_arm(weft::Request&& request);
void sysmon_gpus_arm(weft::Request&& request);

}  // namespace tavro::system_monitor
