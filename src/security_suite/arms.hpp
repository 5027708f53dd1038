// The dispatcher's arms of the security suite. Each reads the state, then its arguments, runs the
// gate, takes the lock (all but av_scan) and answers from its body.
#pragma once

#include "base/arm.hpp"

namespace tavro::security_suite {

void status_arm(weft::Request&& request);
void usb_scan_arm(weft::Request&& request);
void schedule_arm(weft::Request&& request);
void schedule_add_arm(weft::Request&& request);
void schedule_remove_arm(weft::Request&& request);
void exclusions_arm(weft::Request&& request);
void exclusion_add_arm(weft::Request&& request);
void exclusion_remove_arm(weft::Request&& request);
void history_arm(weft::Request&& request);
void download_check_arm(weft::Request&& request);
void net_inspect_arm(weft::Request&& request);
void shield_folders_arm(weft::Request&& request);
void shield_add_arm(weft::Request&& request);
void shield_remove_arm(weft::Request&& request);
void rt_protect_arm(weft::Request&& request);
void fw_rules_arm(weft::Request&& request);
void fw_set_rule_arm(weft::Request&& request);
void av_update_arm(weft::Request&& request);
void av_scan_arm(weft::Request&& request);
void av_quarantine_arm(weft::Request&& request);
void av_quarantine_list_arm(weft::Request&& request);
void av_quarantine_restore_arm(weft::Request&& request);
void av_quarantine_delete_arm(weft::Request&& request);

}  // namespace tavro::security_suite
