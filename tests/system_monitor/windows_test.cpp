// The application windows of a real display with a window manager (run under the test harness's
// Xvfb and openbox).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "helpers.hpp"
#include "platform/top_level_windows.hpp"
#include "system_monitor/queries.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

extern char** environ;

namespace {

class Client {
public:
    explicit Client(int windows, bool with_pid = true) {
        std::vector<std::string> argv{TAVRO_TEST_WINDOW, std::to_string(windows)};
        if (!with_pid) argv.push_back("--no-pid");
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ), 0);
    }
    ~Client() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
};

bool listed(std::uint32_t pid) {
    auto pids = tavro::platform::top_level_window_pids();
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(AppWindows, TheManagersClientsEachProcessOnceInItsOrder) {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs the harness's display";
    const auto before = tavro::platform::top_level_window_pids();
    Client two(2);
    ASSERT_TRUE(tavro::test::wait_until([&] { return listed(two.pid()); }));
    Client anonymous(1, false);
    Client one(1);
    ASSERT_TRUE(tavro::test::wait_until([&] { return listed(one.pid()); }));

    Json expected = Json::array();
    for (auto pid : before) expected.push_back(pid);
    expected.push_back(two.pid());
    expected.push_back(one.pid());
    EXPECT_EQ(sm::sysmon_app_windows(), (Json{{"pids", expected}}));
}

TEST(AppWindows, NoDisplayNoWindows) {
    {
        tavro::test::ScopedEnv display("DISPLAY", std::nullopt);
        EXPECT_EQ(sm::sysmon_app_windows().dump(), "{\"pids\":[]}");
    }
    tavro::test::ScopedEnv display("DISPLAY", std::string(":4711"));
    EXPECT_EQ(sm::sysmon_app_windows().dump(), "{\"pids\":[]}");
}

}  // namespace
