// Processes: the table after setup and after a process refresh, ending trees, the priority run.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "helpers.hpp"
#include "system_monitor/processes.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

extern char** environ;

namespace {

// A program of its own process group, ended with its descendants when the test ends.
class Started {
public:
    explicit Started(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        EXPECT_EQ(posix_spawn(&pid_, args[0], nullptr, &attr, args.data(), environ), 0);
        posix_spawnattr_destroy(&attr);
    }
    ~Started() {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
};

std::vector<std::uint32_t> children_of(std::uint32_t parent) {
    std::vector<std::uint32_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        std::uint32_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) out.push_back(static_cast<std::uint32_t>(std::stoul(name)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

template <class F>
bool wait_for(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

const Json* entry_of(const Json& listed, std::uint32_t pid) {
    for (const Json& p : listed["processes"])
        if (p["pid"] == pid) return &p;
    return nullptr;
}

TEST(Processes, ASetupProcessHasItsCommandLineAndUserALaterOneNeither) {
    auto state = tavro::test::real_state();
    Started child({"/bin/sleep", "30"});
    auto listed = sm::sysmon_processes(*state);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ((*listed)["self"], static_cast<std::uint32_t>(getpid()));

    const Json* self = entry_of(*listed, static_cast<std::uint32_t>(getpid()));
    ASSERT_TRUE(self);
    EXPECT_EQ((*self)["ppid"], static_cast<std::uint32_t>(getppid()));
    EXPECT_EQ((*self)["status"], "running");
    EXPECT_EQ((*self)["user"], getpwuid(getuid())->pw_name);
    EXPECT_NE((*self)["cmd"].get<std::string>().find("system_monitor_tests"), std::string::npos) << *self;
    EXPECT_EQ((*self)["exe"], std::filesystem::read_symlink("/proc/self/exe").string());

    const Json* late = entry_of(*listed, child.pid());
    ASSERT_TRUE(late) << "child " << child.pid();
    EXPECT_EQ((*late)["name"], "sleep");
    EXPECT_EQ((*late)["ppid"], static_cast<std::uint32_t>(getpid()));
    EXPECT_GT((*late)["mem"].get<std::uint64_t>(), 0u);
    EXPECT_GT((*late)["vmem"].get<std::uint64_t>(), (*late)["mem"].get<std::uint64_t>());
    EXPECT_EQ((*late)["cmd"], "");
    EXPECT_TRUE((*late)["user"].is_null());
    EXPECT_EQ((*late)["exe"], std::filesystem::canonical("/bin/sleep").string());
    EXPECT_EQ((*late)["read"], 0u);
    EXPECT_NEAR((*late)["start"].get<double>(), static_cast<double>(time(nullptr)), 5.0);
    EXPECT_LE((*late)["run"].get<std::uint64_t>(), 5u);

    std::vector<std::string> keys;
    for (auto it = late->begin(); it != late->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cmd", "cpu", "exe", "mem", "name", "pid", "ppid", "read", "run", "start",
                                              "status", "user", "vmem", "written"}));
}

TEST(Processes, EntryRules) {
    sm::Process p;
    p.pid = 42;
    p.name = "a-long-name-cut";  // 15 bytes
    p.exe = "/opt/x/a-long-name-cut-short.bin";
    p.cpu = 50;
    p.user_id = 7;
    p.read_bytes = 10;
    p.prev_read_bytes = 30;  // a counter that went down counts nothing
    p.status = sm::ProcessStatus::Idle;
    Json e = sm::process_entry_json(p, {{7, "seven"}}, 4);
    EXPECT_EQ(e["name"], "a-long-name-cut-short.bin");
    EXPECT_EQ(e["cpu"], 12.5);
    EXPECT_EQ(e["user"], "seven");
    EXPECT_EQ(e["read"], 0u);
    EXPECT_TRUE(e["ppid"].is_null());
    EXPECT_EQ(e["status"], "sleeping");

    p.name = "short";  // under 15 bytes: the table's name
    p.exe = "/bin/shorter";
    EXPECT_EQ(sm::process_entry_json(p, {}, 1)["name"], "short");
    EXPECT_TRUE(sm::process_entry_json(p, {}, 1)["user"].is_null());
    p.name = "a-long-name-cut";
    p.exe = "/bin/other-name-entirely";  // not a prefix
    EXPECT_EQ(sm::process_entry_json(p, {}, 1)["name"], "a-long-name-cut");

    const std::pair<char, const char*> words[] = {{'R', "running"}, {'S', "sleeping"}, {'I', "sleeping"},
                                                  {'T', "stopped"}, {'Z', "zombie"},   {'X', "dead"},
                                                  {'t', "other"},   {'D', "other"},    {'W', "other"},
                                                  {'P', "other"},   {'?', "other"}};
    for (auto [letter, word] : words) EXPECT_EQ(sm::status_word(sm::status_from_letter(letter)), word) << letter;
}

TEST(Kill, RefusesTheSystemTheShellAndItsParent) {
    auto state = tavro::test::real_state();
    tavro::test::StandInPath path;
    path.add("taskkill.exe");
    for (std::uint32_t pid : {0u, 4u, static_cast<std::uint32_t>(getpid()), static_cast<std::uint32_t>(getppid())})
        EXPECT_EQ(sm::sysmon_kill(*state, pid, true).error(), "this process cannot be ended") << pid;
    EXPECT_TRUE(path.calls().empty());

    // Not running: listed, skipped, not counted.
    std::uint32_t gone = 4000000;
    while (std::filesystem::exists("/proc/" + std::to_string(gone))) ++gone;
    EXPECT_EQ(*sm::sysmon_kill(*state, gone, false), (Json{{"asked", 1}, {"ended", 0}}));
    EXPECT_TRUE(path.calls().empty());
}

TEST(Kill, EndsATreeDeepestFirstAndCountsTaskkillsThatSucceeded) {
    auto state = tavro::test::real_state();
    // A parent with two children, one of them with a child of its own.
    Started tree({"/bin/sh", "-c", "/bin/sleep 60 & /bin/sh -c '/bin/sleep 60 & wait' & wait"});
    std::uint32_t grandchild = 0;
    ASSERT_TRUE(wait_for([&] {
        auto kids = children_of(tree.pid());
        if (kids.size() != 2) return false;
        for (auto k : kids)
            if (auto g = children_of(k); g.size() == 1) grandchild = g[0];
        return grandchild != 0;
    }));
    const auto kids = children_of(tree.pid());

    tavro::test::StandInPath path;
    path.add("taskkill.exe", "[ \"$2\" = " + std::to_string(kids[0]) + " ] && exit 1; exit 0");
    auto answer = sm::sysmon_kill(*state, tree.pid(), true);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (Json{{"asked", 4}, {"ended", 3}}));

    const auto calls = path.calls();
    ASSERT_EQ(calls.size(), 4u);
    const auto argv = [](std::uint32_t pid) {
        return std::vector<std::string>{"taskkill.exe", "/PID", std::to_string(pid), "/F"};
    };
    EXPECT_EQ(calls[0], argv(grandchild));
    EXPECT_EQ(calls[3], argv(tree.pid()));
    std::vector<std::vector<std::string>> middle{calls[1], calls[2]};
    std::sort(middle.begin(), middle.end());
    std::vector<std::vector<std::string>> expected{argv(kids[0]), argv(kids[1])};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(middle, expected);

    // Without "tree" only the process itself; no taskkill at all counts as not ended.
    path.clear_log();
    EXPECT_EQ(*sm::sysmon_kill(*state, tree.pid(), false), (Json{{"asked", 1}, {"ended", 1}}));
    path.remove("taskkill.exe");
    EXPECT_EQ(*sm::sysmon_kill(*state, tree.pid(), false), (Json{{"asked", 1}, {"ended", 0}}));
}

TEST(Priority, RunsTheFixedScriptAndReadsItsOk) {
    tavro::test::StandInPath path;
    EXPECT_EQ(sm::sysmon_priority(4, "high").error(), "not allowed");
    EXPECT_EQ(sm::sysmon_priority(static_cast<std::uint32_t>(getpid()), "high").error(), "not allowed");
    EXPECT_EQ(sm::sysmon_priority(1234, "high").error(), "No such file or directory (os error 2)");

    tavro::test::add_printing(path, "powershell", "\r\nok\r\n");
    EXPECT_TRUE(sm::sysmon_priority(static_cast<std::uint32_t>(getppid()), "above"));  // the parent may be changed
    EXPECT_TRUE(sm::sysmon_priority(1234, "high"));
    const auto calls = path.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                                  "(Get-Process -Id 1234).PriorityClass='High'; if($?){'ok'}"}));

    tavro::test::add_printing(path, "powershell", "Access is denied.\r\n", "exit 0");
    EXPECT_EQ(sm::sysmon_priority(1234, "low").error(), "could not change the priority (more rights needed)");

    const std::pair<const char*, const char*> classes[] = {
        {"low", "Idle"},  {"efficiency", "Idle"}, {"below", "BelowNormal"}, {"above", "AboveNormal"},
        {"high", "High"}, {"HIGH", "Normal"},     {"", "Normal"},           {"normal", "Normal"}};
    for (auto [level, cls] : classes) EXPECT_EQ(sm::priority_class(level), cls) << level;
}

}  // namespace
