// The dispatcher's arms of this group. An arm not built yet is a null entry, which the
// dispatcher answers as not handled; replace each by the arm's declaration:
//   void status_arm(weft::Request&& request);
#pragma once

#include "base/arm.hpp"

namespace tavro::security_suite {

inline constexpr Arm status_arm = nullptr;
inline constexpr Arm usb_scan_arm = nullptr;
inline constexpr Arm schedule_arm = nullptr;
inline constexpr Arm schedule_add_arm = nullptr;
inline constexpr Arm schedule_remove_arm = nullptr;
inline constexpr Arm exclusions_arm = nullptr;
inline constexpr Arm exclusion_add_arm = nullptr;
inline constexpr Arm exclusion_remove_arm = nullptr;
inline constexpr Arm history_arm = nullptr;
inline constexpr Arm download_check_arm = nullptr;
inline constexpr Arm net_inspect_arm = nullptr;
inline constexpr Arm shield_folders_arm = nullptr;
inline constexpr Arm shield_add_arm = nullptr;
inline constexpr Arm shield_remove_arm = nullptr;
inline constexpr Arm rt_protect_arm = nullptr;
inline constexpr Arm fw_rules_arm = nullptr;
inline constexpr Arm fw_set_rule_arm = nullptr;
inline constexpr Arm av_update_arm = nullptr;
inline constexpr Arm av_scan_arm = nullptr;
inline constexpr Arm av_quarantine_arm = nullptr;
inline constexpr Arm av_quarantine_list_arm = nullptr;
inline constexpr Arm av_quarantine_restore_arm = nullptr;
inline constexpr Arm av_quarantine_delete_arm = nullptr;

}  // namespace tavro::security_suite
