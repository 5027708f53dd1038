#include <set>
#include <string>

#include <gtest/gtest.h>

#include "main/dispatcher.hpp"
#include "request.hpp"

namespace {

using tavro::test::call;

TEST(Dispatcher, TableHoldsTheCommandsInOrder) {
    auto table = tavro::dispatch_table();
    ASSERT_EQ(table.size(), 76u);
    std::set<std::string_view> names;
    for (const auto& row : table) names.insert(row.name);
    EXPECT_EQ(names.size(), 76u);
    EXPECT_EQ(table.front().name, "tavro_open_app_window");
    EXPECT_EQ(table[6].name, "tts_speak");
    EXPECT_EQ(table[15].name, "fm_list");
    EXPECT_EQ(table[40].name, "status");
    EXPECT_EQ(table.back().name, "tavro_update_install");
}

TEST(Dispatcher, NamesMatchExactly) {
    // Near misses of a command that has an arm, and a command whose group is not built.
    for (const char* name : {"TTS_STOP", "Tts_stop", "tts_stop ", " tts_stop", "tts_sto", "tts_stopp", "", "fm_list",
                             "FM_LIST", "fm_list ", "fm_lis", "tulk_devtools", "plugin:window|close"}) {
        auto c = call(name, weft::Json::object());
        EXPECT_FALSE(c.handled) << '"' << name << '"';
        EXPECT_EQ(c.answer, "") << '"' << name << '"';  // left for the framework's not-found text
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
