// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void sysmon_snapshot_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::system_monitor {

inline constexpr Arm sysmon_snapshot_arm = nullptr;
inline constexpr Arm sysmon_processes_arm = nullptr;
inline constexpr Arm sysmon_kill_arm = nullptr;
inline constexpr Arm sysmon_priority_arm = nullptr;
inline constexpr Arm sysmon_services_arm = nullptr;
inline constexpr Arm sysmon_startup_arm = nullptr;
inline constexpr Arm sysmon_app_windows_arm = nullptr;
inline constexpr Arm sysmon_run_arm = nullptr;
inline constexpr Arm sysmon_gpus_arm = nullptr;

}  // namespace tavro::system_monitor
