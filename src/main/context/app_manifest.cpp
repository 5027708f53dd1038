// The application's own manifest: an allow- and a deny-permission for every own command.
#include <array>

#include <weft/plugin_manifests.hpp>

#include "main/context/permissions.hpp"

namespace tavro::context {

namespace {

constexpr std::array<std::string_view, 79> kOwnCommands = {
    // file manager
    "fm_copy", "fm_list", "fm_mkdir", "fm_move", "fm_new_file", "fm_open", "fm_preview", "fm_props",
    "fm_rename", "fm_roots", "fm_search", "fm_trash",
    // browser panel (no arm serves these)
    "tulk_devtools", "tulk_private_window", "tulk_set_options",
    // splash and page-ready hand-off
    "tavro_app_ready", "tavro_gate_open", "tavro_gate_show",
    // panel windows and the app window
    "tavro_open_window", "tavro_window_ctl", "tavro_open_app_window",
    // app catalog
    "tavro_dorvel_begin", "tavro_dorvel_cancel", "tavro_dorvel_chunk", "tavro_dorvel_install",
    "tavro_dorvel_installed", "tavro_dorvel_launch",
    // remote desktop
    "tavro_rd_info", "tavro_rd_new_password", "tavro_rd_set_password", "tavro_rd_start",
    // shared sign-in
    "tavro_signin_forget", "tavro_signin_forget_here", "tavro_signin_mint", "tavro_signin_share",
    "tavro_signin_state",
    // self-update
    "tavro_update_begin", "tavro_update_chunk", "tavro_update_install",
    // terminal
    "pty_kill", "pty_resize", "pty_shells", "pty_spawn", "pty_write",
    // system monitor
    "sysmon_app_windows", "sysmon_gpus", "sysmon_kill", "sysmon_priority", "sysmon_processes",
    "sysmon_run", "sysmon_services", "sysmon_snapshot", "sysmon_startup",
    // text-to-speech
    "tts_available", "tts_speak", "tts_stop",
    // security suite: granted like every other own command, with its state registered in every
    // build (setup), because the suite's services need both; its gate still refuses every build
    // but the security suite's.
    "status", "av_scan", "av_quarantine", "av_quarantine_list", "av_quarantine_restore",
    "av_quarantine_delete", "av_update", "usb_scan", "download_check", "schedule", "schedule_add",
    "schedule_remove", "exclusions", "exclusion_add", "exclusion_remove", "history", "net_inspect",
    "fw_rules", "fw_set_rule", "shield_folders", "shield_add", "shield_remove", "rt_protect",
};

}  // namespace

std::span<const std::string_view> own_commands() { return kOwnCommands; }

std::string permission_id(std::string_view prefix, std::string_view command) {
    return weft::permission_id(prefix, command);
}

weft::acl::PermissionManifest app_manifest() {
    weft::acl::PermissionManifest m;
    for (std::string_view c : kOwnCommands) weft::add_command_permissions(m, c);
    return m;
}

}  // namespace tavro::context
