// The nine commands through the dispatcher: refused outside the panel, served inside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "helpers.hpp"
#include "main/setup.hpp"
#include "support/request.hpp"
#include "system_monitor/gate.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

// The one answer of a call, waited for (the long bodies answer from the group's lane).
std::string answer(const std::string& command, const Json& args, const weft::App& app) {
    // A command answers through its box, and wait() blocks until that answer is there, so callers
    // can compare the whole text, with its `ok:` or `err:` prefix, at once.
    return tavro::test::call(command, args, app).box->wait();
}

const std::string kGate = "err:system monitor commands are only available in the System Monitor app";

// The refusal names the command, so a check with this text also shows that the right command was
// reached.
std::string not_managed(const std::string& command) {
    return "err:state not managed for field `state` on command `" + command +
           "`. You must call `.manage()` before using this command";
}

TEST(Dispatch, AnotherPanelsBuildRefusesEveryCommand) {
    auto app = tavro::test::panel_app("pixel-atelier");
    // These four are refused for the missing state before their arguments or the panel are looked
    // at, so sysmon_kill without a pid reports the state and not the missing key.
    for (const char* command : {"sysmon_snapshot", "sysmon_processes", "sysmon_kill", "sysmon_gpus"}) {
        auto called = tavro::test::call(command, Json::object(), app);  // kill without its pid: the state comes first
        EXPECT_TRUE(called.handled);
        EXPECT_EQ(called.box->wait(), not_managed(command));
    }
    // These five answer with the gate's text although no state is managed. Their arguments are
    // complete, so no argument error can take the place of the refusal.
    const std::pair<const char*, Json> gated[] = {
        {"sysmon_priority", {{"pid", 1234}, {"level", "high"}}}, {"sysmon_services", Json::object()},
        {"sysmon_startup", Json::object()}, {"sysmon_app_windows", Json::object()}, {"sysmon_run", {{"cmd", "x"}}}};
    for (const auto& [command, args] : gated) EXPECT_EQ(answer(command, args, app), kGate) << command;

    // Even with a state registered, the gate refuses.
    app.manage(tavro::test::real_state());
    // The same two commands answered with the state error above; with a state managed they get one
    // step further and meet the gate.
    EXPECT_EQ(answer("sysmon_snapshot", Json::object(), app), kGate);
    EXPECT_EQ(answer("sysmon_gpus", Json::object(), app), kGate);
}

TEST(Dispatch, SetupOfThePanelsBuildRegistersAFilledState) {
    setenv("TAVRO_SHARED_SIGNIN", "0", 1);
    auto app = weft::make_headless_app(weft::Context{});
    // Whatever setup writes to stderr is kept out of the test log. The capture has to be closed by
    // GetCapturedStderr below before another one can start.
    testing::internal::CaptureStderr();
    const std::string start = "https://panel.tavro.test/app/system-monitor?standalone=1&sv=1.0.0.2";
    (void)tavro::app_setup(app, {"System Monitor", start, std::make_shared<const tavro::Panel>(*tavro::Panel::parse(start))});
    testing::internal::GetCapturedStderr();
    auto state = app.try_state<tavro::SystemMonitorState>();
    ASSERT_TRUE(state);
    auto held = state->lock();
    // The lock itself may yield nothing, so it is checked first; the state is then reached through
    // two dereferences, one for the result and one for the guard.
    ASSERT_TRUE(held);
    EXPECT_GT((*held)->system.memory.total, 0u);
    EXPECT_FALSE((*held)->system.cpus.empty());
    // The test's own pid is the one entry that must exist in the process table on any machine.
    EXPECT_TRUE((*held)->system.processes.contains(static_cast<std::uint32_t>(getpid())));
    EXPECT_FALSE((*held)->networks.empty());
}

// The path is matched with its leading slash and with case kept: `/xapp/system-monitor` holds
// `app/system-monitor` but not `/app/system-monitor`, so it fails, as does the capitalised form.
TEST(Dispatch, TheGateLooksForThePathWithItsSlash) {
    const std::pair<const char*, bool> addresses[] = {
        {"https://panel.tavro.test/app/system-monitor?standalone=1", true},
        {"https://panel.tavro.test/app/other?from=/app/system-monitor", true},
        {"https://panel.tavro.test/App/System-Monitor", false},
        {"https://panel.tavro.test/xapp/system-monitor", false},
    };
    for (auto [address, passes] : addresses) {
        // A fresh app for each address, so each check sees only the panel made from that address.
        auto app = weft::make_headless_app(weft::Context{});
        tavro::manage_panel(app, std::make_shared<const tavro::Panel>(*tavro::Panel::parse(address)));
        EXPECT_EQ(static_cast<bool>(sm::require_system_monitor_app(app)), passes) << address;
    }
}

TEST(Dispatch, ThePanelsBuildReachesTheBodies) {
    auto app = tavro::test::panel_app("system-monitor");
    app.manage(tavro::test::real_state());
    tavro::test::StandInPath path;  // no outside program is found
    tavro::test::TempDir empty;     // no system bus, no autostart entries, no display
    // The address names a socket that does not exist in the empty folder, so connecting fails and
    // the services list below comes out empty instead of showing this machine's services.
    tavro::test::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + empty.str() + "/bus");
    tavro::test::ScopedEnv config("XDG_CONFIG_HOME", empty.str());
    tavro::test::ScopedEnv dirs("XDG_CONFIG_DIRS", empty.str());
    tavro::test::ScopedEnv display("DISPLAY", std::nullopt);

    auto snapshot = answer("sysmon_snapshot", Json::object(), app);
    // rfind with position 0 is a prefix test; substr(3) below then drops `ok:` to leave the JSON.
    ASSERT_EQ(snapshot.rfind("ok:", 0), 0u) << snapshot;
    EXPECT_TRUE(Json::parse(snapshot.substr(3))["cpu"]["logical"].get<int>() > 0);

    auto processes = answer("sysmon_processes", Json::object(), app);
    ASSERT_EQ(processes.rfind("ok:", 0), 0u) << processes;
    EXPECT_EQ(Json::parse(processes.substr(3))["self"], static_cast<std::uint32_t>(getpid()));

    // Pid 4 is refused in the command's body, so these calls check argument reading without ending
    // anything. A null `tree` counts as left out, while the text "true" is not taken for a
    // boolean.
    EXPECT_EQ(answer("sysmon_kill", {{"pid", 4}}, app), "err:this process cannot be ended");
    EXPECT_EQ(answer("sysmon_kill", {{"pid", 4}, {"tree", nullptr}}, app),
              "err:this process cannot be ended");
    EXPECT_EQ(answer("sysmon_kill", {{"pid", 4}, {"tree", "true"}}, app).rfind("err:invalid args `tree`", 0),
              0u);
    // With the state managed, the missing pid is now what gets reported.
    EXPECT_EQ(answer("sysmon_kill", Json::object(), app),
              "err:invalid args `pid` for command `sysmon_kill`: command sysmon_kill missing required key pid");
    EXPECT_EQ(answer("sysmon_priority", {{"pid", 4}, {"level", "high"}}, app), "err:not allowed");
    // An unused pid passes the check that stops pid 4 and fails only when the priority is to be
    // changed, hence the other message.
    EXPECT_EQ(answer("sysmon_priority", {{"pid", tavro::test::unused_pid()}, {"level", "high"}}, app),
              "err:could not change the priority (more rights needed)");
    EXPECT_EQ(answer("sysmon_services", Json::object(), app), "ok:{\"services\":[]}");
    EXPECT_EQ(answer("sysmon_startup", Json::object(), app), "ok:{\"startup\":[]}");
    EXPECT_EQ(answer("sysmon_app_windows", Json::object(), app), "ok:{\"pids\":[]}");
    // A command of blanks only is empty to the body; a number fails earlier, while the arguments
    // are read.
    EXPECT_EQ(answer("sysmon_run", {{"cmd", "  "}}, app), "err:empty");
    EXPECT_EQ(answer("sysmon_run", {{"cmd", 5}}, app).rfind("err:invalid args `cmd`", 0), 0u);
}

}  // namespace
