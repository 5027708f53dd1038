// The process ends promptly when its loop ends, whatever blocking work still runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

TEST(Exit, ProcessEndsWithoutWaitingForBlockingJobs) {
    char dir_template[] = "/tmp/weft-exit-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    int out[2];
    // Close-on-exec drops both pipe ends in the started program. The copy `dup2` puts on its
    // standard output lacks the flag and stays open.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        execl(WEFT_EXIT_APP, WEFT_EXIT_APP, static_cast<char*>(nullptr));
        // Reached only if `execl` fails. `_exit` skips the exit handlers and stdio buffers
        // inherited from the test process, and 127 can't be taken for the expected 3.
        _exit(127);
    }
    // Without this the parent would itself hold a write end, and the final read loop would never
    // see end of file.
    close(out[1]);

    // The job sleeps 30 s; the process must be gone long before.
    std::string output;
    int status = 0;
    bool ended = false;
    // Reading while waiting keeps the child from blocking on a full pipe.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) output.append(buf, std::size_t(n));
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    char buf[256];
    // Collects what was written between the last read and the exit.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, std::size_t(n));
    close(out[0]);
    const auto took = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(ended) << "still running after 20 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // the loop's exit code
    // Output to a pipe is fully buffered, so this text arrives only if the exit flushes it.
    EXPECT_EQ(output, "setup ran\n");   // flushed; the job never finished
    EXPECT_LT(took, std::chrono::seconds(20));
}
