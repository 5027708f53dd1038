// Processes: the table after setup and after a process refresh, ending trees, the priority run.
#include <gtest/gtest.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "helpers.hpp"
#include "system_monitor/processes.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

// POSIX leaves the declaration of this variable to the program; posix_spawn below passes it on as
// the child's environment.
extern char** environ;

namespace {

// A program of its own process group, ended with its descendants when the test ends.
class Started {
public:
    // argv is taken by value because posix_spawn wants writable char pointers; they point into
    // these strings, which live until the call is over. The first entry must be a full path, since
    // posix_spawn does not search PATH.
    explicit Started(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Group 0 means a new group whose id is the child's own pid, which is what lets the
        // destructor reach the descendants. Without the flag set on the next line this value would
        // be ignored.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        EXPECT_EQ(posix_spawn(&pid_, args[0], nullptr, &attr, args.data(), environ), 0);
        posix_spawnattr_destroy(&attr);
    }
    ~Started() {
        // A negative id signals the whole process group, so children of a shell end along with it.
        // The waitpid after it reaps the direct child, which would otherwise stay as a zombie of
        // the test program.
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
};

// Finds direct children only, by reading the parent id from each process's stat file; the result
// is in ascending pid order.
std::vector<std::uint32_t> children_of(std::uint32_t parent) {
    std::vector<std::uint32_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between the listing and this read. The text is then empty, has no
        // closing bracket and is skipped.
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The name stands in brackets and may itself hold brackets and blanks, so the last one is
        // searched for. In `12 (a) b) S 7` that is the one after b; skipping two characters leaves
        // `S 7`, the state and the parent id.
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

// The pointer leads into `listed`, so it holds only while that value lives unchanged; it is null
// when the pid is not in the table.
const Json* entry_of(const Json& listed, std::uint32_t pid) {
    for (const Json& p : listed["processes"])
        if (p["pid"] == pid) return &p;
    return nullptr;
}

TEST(Processes, ASetupProcessHasItsCommandLineAndUserALaterOneNeither) {
    auto state = tavro::test::real_state();
    // The order matters: the state is made first, so the child enters the table only with the
    // refresh done by sysmon_processes, which does not read a command line or a user.
    Started child({"/bin/sleep", "30"});
    auto listed = sm::sysmon_processes(*state);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ((*listed)["self"], static_cast<std::uint32_t>(getpid()));

    const Json* self = entry_of(*listed, static_cast<std::uint32_t>(getpid()));
    ASSERT_TRUE(self);
    EXPECT_EQ((*self)["ppid"], static_cast<std::uint32_t>(getppid()));
    // The process that reads the table is on a CPU while it reads its own entry, so its status is
    // certain.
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
    // The path is resolved first because /bin may be a link on this machine, while /proc reports
    // the real file.
    EXPECT_EQ((*late)["exe"], std::filesystem::canonical("/bin/sleep").string());
    EXPECT_EQ((*late)["read"], 0u);
    EXPECT_NEAR((*late)["start"].get<double>(), static_cast<double>(time(nullptr)), 5.0);
    EXPECT_LE((*late)["run"].get<std::uint64_t>(), 5u);

    std::vector<std::string> keys;
    for (auto it = late->begin(); it != late->end(); ++it) keys.push_back(it.key());
    // JSON objects keep their keys sorted, so this list is alphabetical and any added or dropped
    // field breaks the match.
    EXPECT_EQ(keys, (std::vector<std::string>{"cmd", "cpu", "exe", "mem", "name", "pid", "ppid", "read", "run", "start",
                                              "status", "user", "vmem", "written"}));
}

TEST(Processes, EntryRules) {
    sm::Process p;
    p.pid = 42;
    // The kernel cuts process names at 15 bytes, so a name of that length may be incomplete. The
    // executable's file name replaces it when it begins with the same 15 bytes.
    p.name = "a-long-name-cut";  // 15 bytes
    p.exe = "/opt/x/a-long-name-cut-short.bin";
    p.cpu = 50;
    p.user_id = 7;
    // The counters are unsigned, so 10 - 30 would wrap round to a huge number if it were simply
    // subtracted.
    p.read_bytes = 10;
    p.prev_read_bytes = 30;  // a counter that went down counts nothing
    p.status = sm::ProcessStatus::Idle;
    // The map turns user ids into names and the last argument is the number of CPUs: 50 percent of
    // one CPU over 4 CPUs gives 12.5.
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
    // Without a name for user id 7 the field is null and does not show the number.
    EXPECT_TRUE(sm::process_entry_json(p, {}, 1)["user"].is_null());
    p.name = "a-long-name-cut";
    p.exe = "/bin/other-name-entirely";  // not a prefix
    EXPECT_EQ(sm::process_entry_json(p, {}, 1)["name"], "a-long-name-cut");

    // Case counts here: `T` is stopped, but `t`, a stop by a tracer, falls under other. An idle
    // kernel thread, `I`, is shown as sleeping.
    const std::pair<char, const char*> words[] = {{'R', "running"}, {'S', "sleeping"}, {'I', "sleeping"},
                                                  {'T', "stopped"}, {'Z', "zombie"},   {'X', "dead"},
                                                  {'t', "other"},   {'D', "other"},    {'W', "other"},
                                                  {'P', "other"},   {'?', "other"}};
    for (auto [letter, word] : words) EXPECT_EQ(sm::status_word(sm::status_from_letter(letter)), word) << letter;
}

// The fields of a /proc stat line after the name.
std::vector<std::string> stat_fields(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    std::vector<std::string> out;
    if (close == std::string::npos) return out;
    // Reading starts right after the bracket and skips blanks, so index 0 is the state, the third
    // field of the stat line; index 16 is therefore its 19th field, the nice value.
    std::istringstream rest(text.substr(close + 1));
    for (std::string f; rest >> f;) out.push_back(f);
    return out;
}

// A zombie counts as ended. A killed child of this process keeps its /proc entry until it is
// reaped, so testing only whether the entry exists would wait in vain.
bool alive(std::uint32_t pid) {
    auto fields = stat_fields("/proc/" + std::to_string(pid) + "/stat");
    return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// Builds the entry a process table would hold, with the two values that end_process needs to know
// the process again: the pid and the start time. A process that is gone gets start 0.
sm::Process listed(std::uint32_t pid) {
    sm::Process p;
    p.pid = pid;
    p.start_ticks = sm::process_start_ticks(pid).value_or(0);
    return p;
}

// Runs `body` in a child process as the user nobody; its exit code (99: the switch failed).
int as_nobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // Groups and group id are dropped before the user id, because once the user id is no
        // longer root the process may not change the others.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(99);
        // _exit leaves the forked copy without running the exit handlers and destructors it shares
        // with the test program. The exit code is all that comes back, so `body` has to put its
        // verdict there.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no expected value matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Kill, RefusesTheSystemTheShellAndItsParent) {
    auto state = tavro::test::real_state();
    std::vector<std::uint32_t> ended;
    // This stands in for the real ending and only notes the pid. It lets the test ask for its own
    // process and its parent without risk of a signal being sent.
    const auto record = [&](const sm::Process& p) {
        ended.push_back(p.pid);
        return true;
    };
    for (std::uint32_t pid : {0u, 4u, static_cast<std::uint32_t>(getpid()), static_cast<std::uint32_t>(getppid())})
        EXPECT_EQ(sm::sysmon_kill(*state, pid, true, record).error(), "this process cannot be ended") << pid;
    // The refusal comes before the tree is walked, so not even a child of a refused process was
    // handed over.
    EXPECT_TRUE(ended.empty());

    // Not running: listed, skipped, not counted.
    EXPECT_EQ(*sm::sysmon_kill(*state, tavro::test::unused_pid(), false, record), (Json{{"asked", 1}, {"ended", 0}}));
    EXPECT_TRUE(ended.empty());
}

TEST(Kill, EndsARealTreeDeepestFirstEachOneGone) {
    // The state is older than the tree started next, so the kill can find these four processes
    // only by refreshing the table itself.
    auto state = tavro::test::real_state();
    // A parent with two children, one of them with a child of its own.
    Started tree({"/bin/sh", "-c", "/bin/sleep 60 & /bin/sh -c '/bin/sleep 60 & wait' & wait"});
    std::uint32_t grandchild = 0;
    // The shells start their children in their own time, and the count of four below is right only
    // once the grandchild exists too.
    ASSERT_TRUE(tavro::test::wait_until([&] {
        auto kids = children_of(tree.pid());
        if (kids.size() != 2) return false;
        for (auto k : kids)
            if (auto g = children_of(k); g.size() == 1) grandchild = g[0];
        return grandchild != 0;
    }));
    const auto kids = children_of(tree.pid());

    std::vector<std::uint32_t> order;
    // The callback notes the order and then ends the process for real, so the order and the count
    // come from the same run.
    auto answer = sm::sysmon_kill(*state, tree.pid(), true, [&](const sm::Process& p) {
        order.push_back(p.pid);
        return sm::end_process(p);
    });
    ASSERT_TRUE(answer) << answer.error();
    // The parent, its two children and the one grandchild make four.
    EXPECT_EQ(*answer, (Json{{"asked", 4}, {"ended", 4}}));
    ASSERT_EQ(order.size(), 4u);
    // Only the two ends of the order are fixed, deepest first and the root last; the two children
    // may come either way round.
    EXPECT_EQ(order.front(), grandchild);
    EXPECT_EQ(order.back(), tree.pid());
    for (std::uint32_t pid : {tree.pid(), kids[0], kids[1], grandchild})
        EXPECT_TRUE(tavro::test::wait_until([&] { return !alive(pid); })) << pid;
}

TEST(Kill, NoSignalForAnIdTakenOverOrAnotherUsersProcess) {
    Started sleeper({"/bin/sleep", "60"});
    ASSERT_TRUE(tavro::test::wait_until([&] { return sm::process_start_ticks(sleeper.pid()).has_value(); }));
    // The table saw another process under this id (another start): it is left alone.
    sm::Process other = listed(sleeper.pid());
    // A pid can be used again after its process ends, so a process is known by pid and start time
    // together. One tick of difference is enough to make it another process.
    other.start_ticks += 1;
    EXPECT_FALSE(sm::end_process(other));
    EXPECT_TRUE(alive(sleeper.pid()));

    // A process of another user: the signal is refused (EPERM), it counts as not ended.
    if (geteuid() == 0) {
        // The entry is read before the fork and matches the running process, so the refusal can
        // come only from the missing right and not from a different start time.
        const sm::Process mine = listed(sleeper.pid());
        EXPECT_EQ(as_nobody([&] { return sm::end_process(mine) ? 1 : 0; }), 0);
        EXPECT_TRUE(alive(sleeper.pid()));
    } else {
        // Without root, process 1 serves as the other user's process.
        EXPECT_FALSE(sm::end_process(listed(1)));
    }

    // The same process with its true start time is ended, which shows that the refusals above were
    // not due to the process itself.
    EXPECT_TRUE(sm::end_process(listed(sleeper.pid())));
    EXPECT_TRUE(tavro::test::wait_until([&] { return !alive(sleeper.pid()); }));
    EXPECT_FALSE(sm::end_process(listed(tavro::test::unused_pid())));
}

TEST(Kill, TheWindowsFormCountsTaskkillsThatSucceeded) {
    auto state = tavro::test::real_state();
    Started tree({"/bin/sh", "-c", "/bin/sleep 60 & /bin/sleep 60 & wait"});
    ASSERT_TRUE(tavro::test::wait_until([&] { return children_of(tree.pid()).size() == 2; }));
    const auto kids = children_of(tree.pid());

    tavro::test::StandInPath path;
    path.add("taskkill.exe", "[ \"$2\" = " + std::to_string(kids[0]) + " ] && exit 1; exit 0");
    auto answer = sm::sysmon_kill(*state, tree.pid(), true, sm::end_with_taskkill);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (Json{{"asked", 3}, {"ended", 2}}));
    const auto calls = path.calls();
    ASSERT_EQ(calls.size(), 3u);
    // The root is again the last one asked for.
    EXPECT_EQ(calls[2], (std::vector<std::string>{"taskkill.exe", "/PID", std::to_string(tree.pid()), "/F"}));

    // No taskkill at all counts as not ended.
    path.remove("taskkill.exe");
    // Without the tree only the root is asked for, and a program that cannot be started counts
    // like one that failed.
    EXPECT_EQ(*sm::sysmon_kill(*state, tree.pid(), false, sm::end_with_taskkill), (Json{{"asked", 1}, {"ended", 0}}));
}

TEST(Processes, TheExecutableIsReadAgainAfterExec) {
    sm::SystemInfo info;
    // exec keeps the pid and the start time but changes the program, so an executable path
    // remembered by pid alone would go stale. The first sleep leaves time for a refresh while the
    // shell is still running.
    Started shell({"/bin/sh", "-c", "sleep 0.7; exec sleep 30"});
    sm::refresh_processes(info, sm::ProcessDetail::Light);
    ASSERT_TRUE(info.processes.contains(shell.pid()));
    EXPECT_EQ(info.processes[shell.pid()].name, "sh");
    EXPECT_EQ(info.processes[shell.pid()].exe, std::filesystem::canonical("/bin/sh").string());
    // The wait is for the new name; the path checked afterwards comes from that same refresh, so
    // the two must change together.
    ASSERT_TRUE(tavro::test::wait_until([&] {
        sm::refresh_processes(info, sm::ProcessDetail::Light);
        return info.processes.contains(shell.pid()) && info.processes[shell.pid()].name == "sleep";
    }));
    EXPECT_EQ(info.processes[shell.pid()].exe, std::filesystem::canonical("/bin/sleep").string());
}

// A child with two more threads, all waiting; ended with the test.
class Threaded {
public:
    Threaded() {
        pid_ = fork();
        // The child never leaves this block, so the rest of the test runs in the parent only.
        if (pid_ == 0) {
            pthread_t t;
            // The handle is overwritten on each round because the threads are never joined;
            // SIGKILL from the destructor ends them all.
            for (int i = 0; i < 2; ++i) pthread_create(&t, nullptr, [](void*) -> void* { for (;;) pause(); }, nullptr);
            for (;;) pause();
        }
    }
    ~Threaded() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
    // Each thread's nice value.
    std::vector<int> nices() const {
        std::vector<int> out;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
            auto fields = stat_fields(task.path() / "stat");
            // A thread that ended after the listing yields no fields and is left out, so the
            // result may be shorter than the number of threads.
            if (fields.size() > 16) out.push_back(std::stoi(fields[16]));
        }
        return out;
    }

private:
    pid_t pid_ = -1;
};

TEST(Priority, EveryThreadGetsTheClassesNiceValue) {
    EXPECT_EQ(sm::sysmon_priority(4, "high").error(), "not allowed");
    EXPECT_EQ(sm::sysmon_priority(static_cast<std::uint32_t>(getpid()), "high").error(), "not allowed");
    // An unused pid is not among the refused ones; it fails only when the change is tried, and the
    // message is the same as for missing rights.
    EXPECT_EQ(sm::sysmon_priority(tavro::test::unused_pid(), "below").error(),
              "could not change the priority (more rights needed)");

    Threaded child;
    // The main thread and the two it starts. Setting a priority before all three exist would make
    // the comparisons below depend on timing.
    ASSERT_TRUE(tavro::test::wait_until([&] { return child.nices().size() == 3; }));
    // The nice values only go up in this order, which a process may do to its own user's processes
    // without special rights.
    std::vector<std::pair<const char*, int>> levels = {{"below", 10}, {"low", 19}, {"efficiency", 19}};
    // Level names are case-sensitive: "HIGH" and the empty text are unknown and mean normal, nice
    // 0.
    if (geteuid() == 0)  // raising needs the right to
        levels.insert(levels.end(), {{"high", -10}, {"above", -5}, {"HIGH", 0}, {"", 0}});
    for (auto [level, nice] : levels) {
        EXPECT_TRUE(sm::sysmon_priority(child.pid(), level)) << level;
        // Linux keeps the nice value per thread, so a change to the main thread alone would leave
        // the other two behind; all three must match.
        EXPECT_EQ(child.nices(), std::vector<int>(3, nice)) << level;
    }
    if (geteuid() != 0) {
        // The child is at 19 by now, so "high" would have to lower the value, which is refused
        // without the right to do so.
        EXPECT_EQ(sm::sysmon_priority(child.pid(), "high").error(), "could not change the priority (more rights needed)");
        return;
    }
    // Another user's process.
    EXPECT_EQ(as_nobody([&] {
                  // The check is made inside the child and turned into 0 or 1, since a failed
                  // expectation there would not reach this process.
                  auto set = sm::sysmon_priority(child.pid(), "low");
                  return !set && set.error() == "could not change the priority (more rights needed)" ? 0 : 1;
              }),
              0);
    // The last level set above was the empty one, so 0 shows that the refused attempt changed no
    // thread.
    EXPECT_EQ(child.nices(), std::vector<int>(3, 0));
}

TEST(Priority, TheWindowsFormRunsTheFixedScriptAndReadsItsOk) {
    tavro::test::StandInPath path;
    EXPECT_EQ(sm::priority_by_powershell(1234, "high").error(), "No such file or directory (os error 2)");

    // The `ok` is found although line ends stand before and after it.
    tavro::test::add_printing(path, "powershell", "\r\nok\r\n");
    EXPECT_TRUE(sm::priority_by_powershell(1234, "high"));
    const auto calls = path.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                                  "(Get-Process -Id 1234).PriorityClass='High'; if($?){'ok'}"}));

    // The program exits with 0 but prints no `ok`: the output decides, not the exit code.
    tavro::test::add_printing(path, "powershell", "Access is denied.\r\n", "exit 0");
    EXPECT_EQ(sm::priority_by_powershell(1234, "low").error(), "could not change the priority (more rights needed)");

    // Each row goes through both steps, level to class name and class name to nice value, so the
    // two forms of the command agree on what a level means. Unknown levels end at Normal and 0.
    const std::tuple<const char*, const char*, int> classes[] = {
        {"low", "Idle", 19},  {"efficiency", "Idle", 19}, {"below", "BelowNormal", 10}, {"above", "AboveNormal", -5},
        {"high", "High", -10}, {"HIGH", "Normal", 0},     {"", "Normal", 0},            {"normal", "Normal", 0}};
    for (auto [level, cls, nice] : classes) {
        EXPECT_EQ(sm::priority_class(level), cls) << level;
        EXPECT_EQ(sm::class_nice(cls), nice) << level;
    }
}

}  // namespace
