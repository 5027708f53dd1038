#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace {

using tavro::platform::ProcessOptions;

// Children of this process that have ended and were not reaped.
int zombie_children() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    for (dirent* e; (e = readdir(proc)) != nullptr;) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() && state == 'Z')
            ++zombies;
    }
    closedir(proc);
    return zombies;
}

TEST(Process, ExitCodesAndStartFailures) {
    EXPECT_EQ(*tavro::platform::run_and_wait({"true"}), 0);
    EXPECT_EQ(*tavro::platform::run_and_wait({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(*tavro::platform::run_and_wait({"sh", "-c", "kill -9 $$"}), 128 + 9);

    auto missing = tavro::platform::run_and_wait({"tavro-no-such-program"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(tavro::platform::spawn_detached({"/nonexistent/program"}));
    EXPECT_FALSE(tavro::platform::run_and_wait({}));
}

TEST(Process, CaptureReadsStandardOutputOnly) {
    auto r = tavro::platform::run_capture({"sh", "-c", "printf 'out\\n'; printf err >&2; exit 3"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "out\n");
    EXPECT_EQ(r->exit_code, 3);
}

TEST(Process, EmptyStandardInputEndsAReaderAtOnce) {
    ProcessOptions empty;
    empty.empty_stdin = true;
    // `cat` would wait for the test's own standard input otherwise.
    auto r = tavro::platform::run_capture({"sh", "-c", "cat; echo done"}, empty);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "done\n");
}

TEST(Process, DetachedChildrenAreReaped) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tavro::platform::spawn_detached({"true"}));
    ProcessOptions quiet;
    quiet.discard_output = true;
    ASSERT_TRUE(tavro::platform::spawn_detached({"sh", "-c", "echo noise; echo noise >&2"}, quiet));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (zombie_children() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(zombie_children(), 0);
}

TEST(Process, CurrentExeIsThisProgram) {
    auto exe = tavro::platform::current_exe();
    ASSERT_TRUE(exe);
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    EXPECT_EQ(*exe, std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace
