// The dispatcher's arms of this group.
#pragma once

#include "base/arm.hpp"

namespace tavro::system_monitor {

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
