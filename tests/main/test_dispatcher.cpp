#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "main/context/permissions.hpp"
#include "main/dispatcher.hpp"
#include "support/request.hpp"

namespace {

using tavro::test::call;

TEST(Dispatcher, TableHoldsTheCommandsInOrder) {
    const std::vector<std::string_view> expect = {
        "tavro_open_app_window", "tavro_open_window", "tavro_window_ctl", "tavro_gate_open", "tavro_gate_show",
        "tavro_app_ready", "tts_speak", "tts_stop", "tts_available", "tavro_signin_state", "tavro_signin_mint",
        "tavro_signin_share", "tavro_signin_forget", "tavro_signin_forget_here", "fm_roots", "fm_list",
        "fm_search", "fm_preview", "fm_open", "fm_new_file", "fm_mkdir", "fm_trash", "fm_rename", "fm_move",
        "fm_copy", "fm_props", "pty_shells", "pty_spawn", "pty_write", "pty_resize", "pty_kill",
        "sysmon_snapshot", "sysmon_processes", "sysmon_kill", "sysmon_priority", "sysmon_services",
        "sysmon_startup", "sysmon_app_windows", "sysmon_run", "sysmon_gpus", "status", "usb_scan", "schedule",
        "schedule_add", "schedule_remove", "exclusions", "exclusion_add", "exclusion_remove", "history",
        "download_check", "net_inspect", "shield_folders", "shield_add", "shield_remove", "rt_protect",
        "fw_rules", "fw_set_rule", "av_update", "av_scan", "av_quarantine", "av_quarantine_list",
        "av_quarantine_restore", "av_quarantine_delete", "tavro_rd_start", "tavro_rd_set_password",
        "tavro_rd_new_password", "tavro_rd_info", "tavro_dorvel_begin", "tavro_dorvel_chunk",
        "tavro_dorvel_cancel", "tavro_dorvel_launch", "tavro_dorvel_installed", "tavro_dorvel_install",
        "tavro_update_begin", "tavro_update_chunk", "tavro_update_install",
    };
    auto table = tavro::dispatch_table();
    ASSERT_EQ(table.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(table[i].name, expect[i]) << i;
    // The two gate commands share one arm.
    EXPECT_EQ(table[3].arm, table[4].arm);
}

// One list of names: the table routes exactly the application's own commands but the three
// browser-panel ones, which are granted and have no arm.
TEST(Dispatcher, TableNamesAreTheOwnCommandsLessTheBrowserPanelOnes) {
    std::set<std::string_view> own(tavro::context::own_commands().begin(), tavro::context::own_commands().end());
    for (std::string_view name : {"tulk_devtools", "tulk_private_window", "tulk_set_options"}) EXPECT_EQ(own.erase(name), 1u);
    std::set<std::string_view> routed;
    for (const auto& row : tavro::dispatch_table()) EXPECT_TRUE(routed.insert(row.name).second) << row.name;
    EXPECT_EQ(routed, own);
}

TEST(Dispatcher, NamesMatchExactly) {
    // Near misses of names in the table are never handled.
    for (const char* name : {"TTS_STOP", "Tts_stop", "tts_stop ", " tts_stop", "tts_sto", "tts_stopp", "", "FM_LIST",
                             "fm_list ", "fm_lis", "tulk_devtools", "plugin:window|close"}) {
        auto c = call(name, weft::Json::object());
        EXPECT_FALSE(c.handled) << '"' << name << '"';
        EXPECT_EQ(c.answer, "") << '"' << name << '"';  // left for the framework's not-found text
    }
    // Nor is a name whose group has no arm in this build.
    for (const auto& row : tavro::dispatch_table()) {
        if (row.arm != nullptr) continue;
        auto c = call(std::string(row.name), weft::Json::object());
        EXPECT_FALSE(c.handled) << row.name;
        EXPECT_EQ(c.answer, "") << row.name;
    }
}

TEST(Dispatcher, ArgumentErrorsUseTheFrameworkTexts) {
    EXPECT_EQ(call("tavro_open_app_window", weft::Json::object()).answer,
              "err:invalid args `url` for command `tavro_open_app_window`: command tavro_open_app_window missing "
              "required key url");
    EXPECT_EQ(call("tavro_open_app_window", {{"url", 5}}).answer,
              "err:invalid args `url` for command `tavro_open_app_window`: invalid type: integer `5`, expected a "
              "string");
    weft::Bytes raw{1, 2, 3};
    auto box = std::make_shared<tavro::test::AnswerBox>();
    weft::Request req{"tavro_open_app_window", raw, {}, {}, {},
                      weft::Resolver([box](bool ok, std::string json) { box->set(ok, json); })};
    EXPECT_TRUE(tavro::invoke_handler(std::move(req)));
    EXPECT_EQ(box->now(),
              "err:invalid args `url` for command `tavro_open_app_window`: command tavro_open_app_window expected a "
              "value for key url but the IPC call used a bytes payload");
}

}  // namespace

namespace {

// The window commands are spawned: they answer from a runtime worker, never on the calling thread.
// Their address checks come before any window is touched, so a headless application shows them.
TEST(Dispatcher, WindowCommandsAnswerFromTheRuntime) {
    auto app = weft::make_headless_app(weft::Context{});
    const std::string host = "panel.tavro.test";
    const std::pair<weft::Json, std::string> open_cases[] = {
        {{{"url", 5}},
         "err:invalid args `url` for command `tavro_open_window`: invalid type: integer `5`, expected a string"},
        {{{"label", "x"}},
         "err:invalid args `url` for command `tavro_open_window`: command tavro_open_window missing required key url"},
        {{{"url", "https://" + host + "/"}, {"width", "x"}},
         "err:invalid args `width` for command `tavro_open_window`: invalid type: string \"x\", expected f64"},
        {{{"url", "https://" + host + "/"}, {"label", 7}},
         "err:invalid args `label` for command `tavro_open_window`: invalid type: integer `7`, expected a string"},
        {{{"url", "not an address"}}, "err:tavro_open_window: bad address"},
        {{{"url", "http://" + host + "/app/x"}}, "err:tavro_open_window: foreign host refused"},
        {{{"url", "https://foreign.example.test/app/x"}}, "err:tavro_open_window: foreign host refused"},
        {{{"url", "mailto:a@" + host}}, "err:tavro_open_window: foreign host refused"},
    };
    for (const auto& [payload, text] : open_cases) {
        auto c = call("tavro_open_window", payload, app);
        EXPECT_TRUE(c.handled);
        EXPECT_EQ(c.box->wait(), text) << payload.dump();
        EXPECT_NE(c.box->thread(), std::this_thread::get_id());
    }
    auto ctl = call("tavro_window_ctl", {{"op", "size"}}, app);
    EXPECT_TRUE(ctl.handled);
    EXPECT_EQ(ctl.box->wait(),
              "err:invalid args `window` for command `tavro_window_ctl`: the caller is not a webview window");
    EXPECT_NE(ctl.box->thread(), std::this_thread::get_id());
}

}  // namespace
