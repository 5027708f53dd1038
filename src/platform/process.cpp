// Outside programs through posix_spawnp. Each child gets a waiter of its own: the caller's waitpid,
// or a small reaper thread for children nobody waits for, so no global SIGCHLD policy is needed
// and no exit code another part of the program reads is stolen.
#include "platform/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tavro::platform {

namespace {

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts argv[0]; `stdout_fd` >= 0 becomes the child's standard output (stderr then discarded).
weft::Result<pid_t> start(const std::vector<std::string>& argv, const ProcessOptions& options, int stdout_fd) {
    if (argv.empty() || argv[0].empty()) return weft::fail(os_error_text(ENOENT));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.empty_stdin) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
        if (options.stderr_with_output)
            posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (options.discard_output) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The program's own descriptors (display connection, web process sockets) stay with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Children start with a clean signal state whatever the starting thread had blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    auto args = c_argv(argv);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return weft::fail(os_error_text(rc));
    return pid;
}

int wait_exit_code(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void* reap(void* arg) {
    auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(arg));
    wait_exit_code(pid);
    return nullptr;
}

}  // namespace

void reap_in_background(int pid) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attr, reap, reinterpret_cast<void*>(static_cast<std::intptr_t>(pid))) == 0)
        pthread_setname_np(thread, "child-reaper");
    pthread_attr_destroy(&attr);
}

std::string os_error_text(int code) {
    char buf[256];
    const char* message = strerror_r(code, buf, sizeof buf);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

weft::Result<int> run_and_wait(const std::vector<std::string>& argv, ProcessOptions options) {
    auto pid = start(argv, options, -1);
    if (!pid) return weft::fail(std::move(pid).error());
    return wait_exit_code(*pid);
}

weft::Result<Captured> run_capture(const std::vector<std::string>& argv, ProcessOptions options) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return weft::fail(os_error_text(errno));
    auto pid = start(argv, options, fds[1]);
    close(fds[1]);
    if (!pid) {
        close(fds[0]);
        return weft::fail(std::move(pid).error());
    }
    Captured out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    out.exit_code = wait_exit_code(*pid);
    return out;
}

weft::Status spawn_detached(const std::vector<std::string>& argv, ProcessOptions options) {
    auto pid = start(argv, options, -1);
    if (!pid) return weft::fail(std::move(pid).error());
    reap_in_background(*pid);
    return {};
}

weft::Result<std::string> current_exe() {
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return weft::fail(os_error_text(errno));
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace tavro::platform
