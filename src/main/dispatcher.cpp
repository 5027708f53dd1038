#include "main/dispatcher.hpp"

#include <array>

#include "main/app_window.hpp"
#include "main/splash.hpp"
#include "main/tts.hpp"
#include "main/windows.hpp"
#include "signin/signin.hpp"

namespace tavro {

namespace {

// Every command the pages may reach, in a fixed order. A row whose group is not built yet has no
// arm, so its name is answered with the framework's not-found text.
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
    {"fm_roots", nullptr},
    {"fm_list", nullptr},
    {"fm_search", nullptr},
    {"fm_preview", nullptr},
    {"fm_open", nullptr},
    {"fm_new_file", nullptr},
    {"fm_mkdir", nullptr},
    {"fm_trash", nullptr},
    {"fm_rename", nullptr},
    {"fm_move", nullptr},
    {"fm_copy", nullptr},
    {"fm_props", nullptr},
    {"pty_shells", nullptr},
    {"pty_spawn", nullptr},
    {"pty_write", nullptr},
    {"pty_resize", nullptr},
    {"pty_kill", nullptr},
    {"sysmon_snapshot", nullptr},
    {"sysmon_processes", nullptr},
    {"sysmon_kill", nullptr},
    {"sysmon_priority", nullptr},
    {"sysmon_services", nullptr},
    {"sysmon_startup", nullptr},
    {"sysmon_app_windows", nullptr},
    {"sysmon_run", nullptr},
    {"sysmon_gpus", nullptr},
    {"status", nullptr},
    {"usb_scan", nullptr},
    {"schedule", nullptr},
    {"schedule_add", nullptr},
    {"schedule_remove", nullptr},
    {"exclusions", nullptr},
    {"exclusion_add", nullptr},
    {"exclusion_remove", nullptr},
    {"history", nullptr},
    {"download_check", nullptr},
    {"net_inspect", nullptr},
    {"shield_folders", nullptr},
    {"shield_add", nullptr},
    {"shield_remove", nullptr},
    {"rt_protect", nullptr},
    {"fw_rules", nullptr},
    {"fw_set_rule", nullptr},
    {"av_update", nullptr},
    {"av_scan", nullptr},
    {"av_quarantine", nullptr},
    {"av_quarantine_list", nullptr},
    {"av_quarantine_restore", nullptr},
    {"av_quarantine_delete", nullptr},
    {"tavro_rd_start", nullptr},
    {"tavro_rd_set_password", nullptr},
    {"tavro_rd_new_password", nullptr},
    {"tavro_rd_info", nullptr},
    {"tavro_dorvel_begin", nullptr},
    {"tavro_dorvel_chunk", nullptr},
    {"tavro_dorvel_cancel", nullptr},
    {"tavro_dorvel_launch", nullptr},
    {"tavro_dorvel_installed", nullptr},
    {"tavro_dorvel_install", nullptr},
    {"tavro_update_begin", nullptr},
    {"tavro_update_chunk", nullptr},
    {"tavro_update_install", nullptr},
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
