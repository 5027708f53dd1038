#include "main/dispatcher.hpp"

#include <array>

#include "dorvel/arms.hpp"
#include "file_manager/arms.hpp"
#include "main/app_window.hpp"
#include "main/splash.hpp"
#include "main/tts.hpp"
#include "main/update_commands.hpp"
#include "main/windows.hpp"
#include "remote/arms.hpp"
#include "security_suite/arms.hpp"
#include "signin/signin.hpp"
#include "system_monitor/arms.hpp"
#include "terminal/arms.hpp"

namespace tavro {

namespace {

// Every command the pages may reach, in a fixed order. Each group declares its arms in its
// arms.hpp; an arm not built yet is null, so its name is answered with the framework's not-found
// text.
constexpr std::array<CommandRow, 76> kTable{{
    {"tavro_open_app_window", tavro_open_app_window_arm},
    {"tavro_open_window", tavro_open_window_arm},
    {"tavro_window_ctl", tavro_window_ctl_arm},
    {"tavro_gate_open", gate_show_window},
    {"tavro_gate_show", gate_show_window},  // the same arm as tavro_gate_open
    {"tavro_app_ready", tavro_app_ready},
    {"tts_speak", tts_speak_arm},
    {"tts_stop", tts_stop_arm},
    {"tts_available", tts_available_arm},
    {"tavro_signin_state", signin::tavro_signin_state},
    {"tavro_signin_mint", signin::tavro_signin_mint},
    {"tavro_signin_share", signin::tavro_signin_share},
    {"tavro_signin_forget", signin::tavro_signin_forget},
    {"tavro_signin_forget_here", signin::tavro_signin_forget_here},
    {"fm_roots", file_manager::fm_roots_arm},
    {"fm_list", file_manager::fm_list_arm},
    {"fm_search", file_manager::fm_search_arm},
    {"fm_preview", file_manager::fm_preview_arm},
    {"fm_open", file_manager::fm_open_arm},
    {"fm_new_file", file_manager::fm_new_file_arm},
    {"fm_mkdir", file_manager::fm_mkdir_arm},
    {"fm_trash", file_manager::fm_trash_arm},
    {"fm_rename", file_manager::fm_rename_arm},
    {"fm_move", file_manager::fm_move_arm},
    {"fm_copy", file_manager::fm_copy_arm},
    {"fm_props", file_manager::fm_props_arm},
    {"pty_shells", terminal::pty_shells_arm},
    {"pty_spawn", terminal::pty_spawn_arm},
    {"pty_write", terminal::pty_write_arm},
    {"pty_resize", terminal::pty_resize_arm},
    {"pty_kill", terminal::pty_kill_arm},
    {"sysmon_snapshot", system_monitor::sysmon_snapshot_arm},
    {"sysmon_processes", system_monitor::sysmon_processes_arm},
    {"sysmon_kill", system_monitor::sysmon_kill_arm},
    {"sysmon_priority", system_monitor::sysmon_priority_arm},
    {"sysmon_services", system_monitor::sysmon_services_arm},
    {"sysmon_startup", system_monitor::sysmon_startup_arm},
    {"sysmon_app_windows", system_monitor::sysmon_app_windows_arm},
    {"sysmon_run", system_monitor::sysmon_run_arm},
    {"sysmon_gpus", system_monitor::sysmon_gpus_arm},
    {"status", security_suite::status_arm},
    {"usb_scan", security_suite::usb_scan_arm},
    {"schedule", security_suite::schedule_arm},
    {"schedule_add", security_suite::schedule_add_arm},
    {"schedule_remove", security_suite::schedule_remove_arm},
    {"exclusions", security_suite::exclusions_arm},
    {"exclusion_add", security_suite::exclusion_add_arm},
    {"exclusion_remove", security_suite::exclusion_remove_arm},
    {"history", security_suite::history_arm},
    {"download_check", security_suite::download_check_arm},
    {"net_inspect", security_suite::net_inspect_arm},
    {"shield_folders", security_suite::shield_folders_arm},
    {"shield_add", security_suite::shield_add_arm},
    {"shield_remove", security_suite::shield_remove_arm},
    {"rt_protect", security_suite::rt_protect_arm},
    {"fw_rules", security_suite::fw_rules_arm},
    {"fw_set_rule", security_suite::fw_set_rule_arm},
    {"av_update", security_suite::av_update_arm},
    {"av_scan", security_suite::av_scan_arm},
    {"av_quarantine", security_suite::av_quarantine_arm},
    {"av_quarantine_list", security_suite::av_quarantine_list_arm},
    {"av_quarantine_restore", security_suite::av_quarantine_restore_arm},
    {"av_quarantine_delete", security_suite::av_quarantine_delete_arm},
    {"tavro_rd_start", remote::tavro_rd_start_arm},
    {"tavro_rd_set_password", remote::tavro_rd_set_password_arm},
    {"tavro_rd_new_password", remote::tavro_rd_new_password_arm},
    {"tavro_rd_info", remote::tavro_rd_info_arm},
    {"tavro_dorvel_begin", dorvel::tavro_dorvel_begin_arm},
    {"tavro_dorvel_chunk", dorvel::tavro_dorvel_chunk_arm},
    {"tavro_dorvel_cancel", dorvel::tavro_dorvel_cancel_arm},
    {"tavro_dorvel_launch", dorvel::tavro_dorvel_launch_arm},
    {"tavro_dorvel_installed", dorvel::tavro_dorvel_installed_arm},
    {"tavro_dorvel_install", dorvel::tavro_dorvel_install_arm},
    {"tavro_update_begin", tavro_update_begin_arm},
    {"tavro_update_chunk", tavro_update_chunk_arm},
    {"tavro_update_install", tavro_update_install_arm},
}};

}  // namespace

std::span<const CommandRow> dispatch_table() { return kTable; }

bool invoke_handler(weft::Request&& request) {
    const std::string_view name = request.name;
    for (const CommandRow& row : kTable) {
        // string_view equality compares the lengths first, then the bytes; nothing is allocated.
        if (row.name == name) {
            if (row.arm == nullptr) return false;
            row.arm(std::move(request));
            return true;
        }
    }
    return false;
}

}  // namespace tavro
