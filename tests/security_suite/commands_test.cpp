// The suite's arms through the dispatcher: argument reading, gate, lock and answers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "security_suite/security_state.hpp"
#include "support/request.hpp"
#include "support/stand_ins.hpp"

namespace {

using tavro::test::call;
using weft::Json;

const std::string kGate = "err:security suite commands are only available in the Security Suite app";

// Every command with well-formed arguments.
const std::vector<std::pair<std::string, Json>> kCommands = {
    {"status", Json::object()},
    {"shield_folders", Json::object()},
    {"shield_add", {{"folder", "/srv"}}},
    {"shield_remove", {{"folder", "/srv"}}},
    {"rt_protect", {{"on", true}}},
    {"av_scan", {{"mode", "custom"}, {"path", "/nonexistent-tavro-path"}}},
    {"usb_scan", {{"path", "/nonexistent-tavro-path"}}},
    {"download_check", {{"path", "/nonexistent-tavro-path"}}},
    {"av_quarantine", {{"path", "/nonexistent-tavro-path"}}},
    {"av_quarantine_list", Json::object()},
    {"av_quarantine_restore", {{"name", "x"}}},
    {"av_quarantine_delete", {{"name", "x"}}},
    {"net_inspect", Json::object()},
    {"fw_rules", Json::object()},
    {"fw_set_rule", {{"name", "r"}, {"action", "allow"}, {"port", 80}}},
    {"av_update", Json::object()},
    {"schedule", Json::object()},
    {"schedule_add", {{"mode", "quick"}, {"time", "09:00"}}},
    {"schedule_remove", {{"id", "1"}}},
    {"exclusions", Json::object()},
    {"exclusion_add", {{"path", "/tmp"}}},
    {"exclusion_remove", {{"path", "/tmp"}}},
    {"history", Json::object()},
};

weft::App with_state(weft::App app, std::shared_ptr<tavro::SecurityState> state = nullptr) {
    app.manage(state ? state : std::make_shared<tavro::SecurityState>());
    return app;
}

TEST(SecurityCommands, EveryCommandAnswersTheGateForAnotherPanel) {
    ASSERT_EQ(kCommands.size(), 23u);
    auto app = with_state(tavro::test::panel_app("pixel-atelier"));
    for (const auto& [name, args] : kCommands) {
        auto c = call(name, args, app);
        EXPECT_TRUE(c.handled) << name;
        EXPECT_EQ(c.box->wait(), kGate) << name;
    }
    // A panel path that "app/security-suite" ends without its slash is another panel.
    auto near = weft::make_headless_app(weft::Context{});
    tavro::manage_panel(near, std::make_shared<const tavro::Panel>(
                                  *tavro::Panel::parse("https://panel.tavro.test/myapp/security-suite")));
    EXPECT_EQ(call("status", Json::object(), with_state(near)).box->wait(), kGate);
}

TEST(SecurityCommands, StateThenArgumentsComeBeforeTheGate) {
    auto bare = tavro::test::panel_app("pixel-atelier");
    auto answer = [](std::string name, Json args, weft::App app) {
        return call(std::move(name), std::move(args), std::move(app)).box->wait();
    };
    EXPECT_EQ(answer("rt_protect", {{"on", "yes"}}, bare),
              "err:state not managed for field `state` on command `rt_protect`. You must call `.manage()` before "
              "using this command");
    auto app = with_state(tavro::test::panel_app("pixel-atelier"));
    EXPECT_EQ(answer("rt_protect", {{"on", "yes"}}, app),
              "err:invalid args `on` for command `rt_protect`: invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(answer("schedule_add", {{"mode", "quick"}}, app),
              "err:invalid args `time` for command `schedule_add`: command schedule_add missing required key time");
    for (const Json& port : {Json(70000), Json(-1), Json("80")}) {
        auto c = answer("fw_set_rule", {{"name", "r"}, {"action", "allow"}, {"port", port}}, app);
        EXPECT_TRUE(c.starts_with("err:invalid args `port` for command `fw_set_rule`: ")) << c;
    }
    EXPECT_EQ(answer("fw_set_rule", {{"name", "r"}, {"action", "allow"}, {"port", nullptr}}, app), kGate);
}

class SuitePanel : public testing::Test {
protected:
    std::string answer(const std::string& name, const Json& args = Json::object()) {
        return call(name, args, app).box->wait();
    }
    std::shared_ptr<tavro::SecurityState> state = std::make_shared<tavro::SecurityState>();
    weft::App app = with_state(tavro::test::panel_app("security-suite"), state);
};

TEST_F(SuitePanel, StatusShieldedFoldersAndTheFlag) {
    EXPECT_EQ(answer("status"), R"(ok:{"quarantine_count":0,"rt_dirs":[],"rt_on":false,"shield":[]})");
    EXPECT_EQ(answer("shield_add", {{"folder", "C:\\Data"}}), R"(ok:{"folders":["C:\\Data"]})");
    EXPECT_EQ(answer("shield_add", {{"folder", "C:\\Data"}}), R"(ok:{"folders":["C:\\Data"]})");
    EXPECT_EQ(answer("shield_add", {{"folder", "c:\\data"}}), R"(ok:{"folders":["C:\\Data","c:\\data"]})");
    EXPECT_EQ(answer("shield_add", {{"folder", "C:\\Data\\"}}),
              R"(ok:{"folders":["C:\\Data","c:\\data","C:\\Data\\"]})");
    EXPECT_EQ(answer("shield_remove", {{"folder", "c:\\data"}}), R"(ok:{"folders":["C:\\Data","C:\\Data\\"]})");
    EXPECT_EQ(answer("shield_remove", {{"folder", "/never"}}), R"(ok:{"folders":["C:\\Data","C:\\Data\\"]})");
    EXPECT_EQ(answer("shield_folders"), R"(ok:{"folders":["C:\\Data","C:\\Data\\"]})");
    EXPECT_EQ(answer("rt_protect", {{"on", true}}), R"(ok:{"dirs":[],"on":true})");
    EXPECT_TRUE(answer("rt_protect", Json::object()).starts_with("err:invalid args `on`"));
    EXPECT_EQ(answer("status"),
              R"(ok:{"quarantine_count":0,"rt_dirs":[],"rt_on":true,"shield":["C:\\Data","C:\\Data\\"]})");
}

TEST_F(SuitePanel, PlaceholdersEchoAndKeepNothing) {
    EXPECT_EQ(answer("schedule_add", {{"mode", "full"}, {"time", "Mon 09:00"}}),
              R"(ok:{"added":{"mode":"full","time":"Mon 09:00"}})");
    EXPECT_EQ(answer("schedule"), R"(ok:{"items":[]})");
    EXPECT_EQ(answer("schedule_remove", {{"id", "7"}}), R"(ok:{"removed":"7"})");
    EXPECT_EQ(answer("exclusion_add", {{"path", "/x"}}), R"(ok:{"added":"/x"})");
    EXPECT_EQ(answer("exclusions"), R"(ok:{"paths":[]})");
    EXPECT_EQ(answer("exclusion_remove", {{"path", "/never"}}), R"(ok:{"removed":"/never"})");
    EXPECT_EQ(answer("history"), R"(ok:{"events":[]})");
}

TEST_F(SuitePanel, ScansAndToolsAnswerThroughTheirArms) {
    sectest::TempDir tree;
    auto infected = tree.write("in/e.com", sectest::eicar());
    const Json finding = {{"path", infected}, {"signature", "EICAR-Test-File"}};
    const Json scan = {{"files", {finding}}, {"infected", 1}, {"mode", "custom"}, {"root", tree.str()},
                       {"scanned", 1}};
    EXPECT_EQ(answer("av_scan", {{"mode", "custom"}, {"path", tree.str()}}), "ok:" + scan.dump());
    EXPECT_EQ(answer("av_scan", {{"mode", "Full"}}), "err:unknown scan mode");
    const Json check = {{"infected", true}, {"path", infected}, {"signature", "EICAR-Test-File"}};
    EXPECT_EQ(answer("download_check", {{"path", infected}}), "ok:" + check.dump());
    const Json usb = {{"infected", Json::array()}, {"path", tree.str()}, {"scanned", 1}};
    EXPECT_EQ(answer("usb_scan", {{"path", tree.str()}}), "ok:" + usb.dump());

    tavro::test::StandInPath bin;
    bin.add("nft", R"(echo '{"nftables": [{"rule": {"comment": "a"}}]}')");
    EXPECT_EQ(answer("fw_rules"), R"(ok:{"engine":"netsh","rules":[{"name":"a"}]})");
    EXPECT_EQ(answer("fw_set_rule", {{"name", "r 1"}, {"action", "allow"}}),
              R"(ok:{"action":"allow","engine":"netsh","set":"r 1"})");
    const auto runs = bin.calls();
    ASSERT_FALSE(runs.empty());
    ASSERT_GE(runs.back().size(), 2u);
    EXPECT_EQ(runs.back()[1], "-j");
    EXPECT_TRUE(answer("net_inspect").starts_with(R"(ok:{"connections":[)"));
    const Json offline = {{"message", "offline \u2014 last signatures kept"},
                          {"mirror", "https://panel.tavro.test/clamav"},
                          {"online", false}};
    EXPECT_EQ(answer("av_update"), "ok:" + offline.dump());  // no curl on this PATH
}

// A NUL byte would cut the text the system sees: the argument is refused before anything runs.
TEST_F(SuitePanel, ANulInsideATextForTheSystemIsRefusedAndNothingIsDone) {
    sectest::TempDir tree;
    auto infected = tree.write("e.com", sectest::eicar());
    const std::string cut = infected + std::string("\0.txt", 5);
    tavro::test::StandInPath bin;
    bin.add("nft");
    const std::pair<std::string, Json> cases[] = {
        {"download_check", {{"path", cut}}},
        {"av_quarantine", {{"path", cut}}},
        {"fw_set_rule", {{"name", std::string("web\0 more", 9)}, {"action", "allow"}}},
        {"av_scan", {{"mode", "custom"}, {"path", cut}}},
        {"usb_scan", {{"path", std::string("/\0", 2)}}},
    };
    for (const auto& [name, args] : cases) EXPECT_EQ(answer(name, args), "err:Invalid argument (os error 22)") << name;
    EXPECT_TRUE(bin.calls().empty());
    EXPECT_EQ(answer("status"), R"(ok:{"quarantine_count":0,"rt_dirs":[],"rt_on":false,"shield":[]})");
    // The same texts without the NUL go through.
    EXPECT_TRUE(answer("download_check", {{"path", infected}}).starts_with(R"(ok:{"infected":true)"));
}

// A curl that answers only once the test lets it: the mirror probe then takes as long as the
// test wants, holding the suite's lock the whole time.
TEST_F(SuitePanel, ALongCommandHoldsUpNeitherTheCallerNorTheScanAndTheOthersKeepTheirOrder) {
    sectest::TempDir tree;
    const std::string fifo = tree.at("gate");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    tree.write("files/a.txt", "clean");
    tavro::test::StandInPath bin;
    bin.add("curl", "read line < '" + fifo + "'; printf 200");
    // Lets curl go (once it reads the gate), also when an assertion ends the test early.
    struct Release {
        std::string fifo;
        bool done = false;
        void now() {
            for (int i = 0; i < 1000 && !done; ++i) {
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    done = write(fd, "go\n", 3) == 3;
                    close(fd);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
        ~Release() { now(); }
    } release{fifo};

    auto update = call("av_update", Json::object(), app);
    EXPECT_TRUE(update.handled);
    EXPECT_EQ(update.answer, "");  // the caller got its thread back while curl runs
    ASSERT_EQ(bin.wait_calls(1).size(), 1u);
    std::vector<tavro::test::Called> queued;
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"shield_add", {{"folder", "a"}}},
             {"shield_add", {{"folder", "b"}}},
             {"shield_remove", {{"folder", "a"}}},
             {"status", Json::object()},
         })
        queued.push_back(call(name, args, app));

    // The scan takes no lock and has a lane of its own: it answers while the probe still runs.
    const std::string scanned = call("av_scan", {{"mode", "custom"}, {"path", tree.at("files")}}, app).box->wait();
    EXPECT_TRUE(scanned.starts_with(R"(ok:{"files":[],"infected":0,)")) << scanned;
    EXPECT_EQ(update.box->now(), "");
    for (const auto& q : queued) EXPECT_EQ(q.box->now(), "");

    release.now();
    const std::string status = queued.back().box->wait();
    EXPECT_FALSE(update.box->now().empty());  // answered before the commands queued behind it
    EXPECT_TRUE(update.box->now().starts_with(R"(ok:{"message":"signatures updated")")) << update.box->now();
    EXPECT_EQ(queued[0].box->wait(), R"(ok:{"folders":["a"]})");
    EXPECT_EQ(queued[1].box->wait(), R"(ok:{"folders":["a","b"]})");
    EXPECT_EQ(queued[2].box->wait(), R"(ok:{"folders":["b"]})");
    EXPECT_EQ(status, R"(ok:{"quarantine_count":0,"rt_dirs":[],"rt_on":false,"shield":["b"]})");
}

TEST_F(SuitePanel, AfterAFailedHolderEveryCommandButTheScanIsBusy) {
    {
        auto held = state->lock();
        ASSERT_TRUE(held);
        (*held).poison();
    }
    for (const auto& [name, args] : kCommands) {
        auto got = answer(name, args);
        if (name == "av_scan")
            EXPECT_TRUE(got.starts_with("ok:{\"files\":[],")) << got;
        else
            EXPECT_EQ(got, "err:busy") << name;
    }
    // Arguments are still read first.
    EXPECT_TRUE(answer("shield_add", Json::object()).starts_with("err:invalid args `folder`"));
}

TEST_F(SuitePanel, TheScanNeitherWaitsForNorTakesTheLock) {
    sectest::TempDir tree;
    auto held = state->lock();
    ASSERT_TRUE(held);
    auto scan = call("av_scan", {{"mode", "custom"}, {"path", tree.str()}}, app);
    const Json empty = {{"files", Json::array()}, {"infected", 0}, {"mode", "custom"}, {"root", tree.str()},
                        {"scanned", 0}};
    EXPECT_EQ(scan.box->wait(), "ok:" + empty.dump());
}

}  // namespace
