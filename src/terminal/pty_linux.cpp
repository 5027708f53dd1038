// The pseudo terminal on Linux: forkpty, with a close-on-exec status pipe so a program that cannot
// be started is reported although the fork itself succeeded.
#include "terminal/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/process.hpp"

extern char** environ;

namespace tavro::terminal::pty {

using platform::os_error_text;

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

void wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

std::vector<char*> c_list(const std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(char* const* argv, char* const* envp, const char* cwd, int status_fd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    }
    // Keep only the terminal (0-2) and the status pipe (moved to 3, still close-on-exec): the
    // display connection, web process sockets and other sessions' terminals stay with the shell.
    int err = 0;
    if (status_fd != 3 && dup3(status_fd, 3, O_CLOEXEC) < 0) {
        err = errno;
    } else {
        status_fd = 3;
        closefrom(4);
        if (cwd) (void)chdir(cwd);
        execvpe(argv[0], argv, envp);
        err = errno;
    }
    (void)!write(status_fd, &err, sizeof err);
    _exit(127);
}

}  // namespace

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        killed_ = other.killed_;
    }
    return *this;
}

void Child::kill() {
    if (pid_ <= 0) return;
    // A hang-up for those of the group that catch it, then the kill itself.
    ::kill(-pid_, SIGHUP);
    killed_ = ::kill(-pid_, SIGKILL) == 0 || ::kill(pid_, SIGKILL) == 0;
}

void Child::release() {
    if (pid_ <= 0) return;
    if (killed_)
        wait_for(pid_);
    else
        platform::reap_in_background(pid_);
    pid_ = -1;
}

std::vector<std::string> default_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

weft::Result<Started> start(Size size, const Command& command) {
    if (command.program.empty()) return weft::fail(os_error_text(ENOENT));
    bool nul = has_nul(command.program) || (command.cwd && has_nul(*command.cwd));
    for (const auto& a : command.args) nul = nul || has_nul(a);
    for (const auto& e : command.env) nul = nul || has_nul(e);
    if (nul) return weft::fail(os_error_text(EINVAL));

    std::vector<std::string> argv_text{command.program};
    argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
    auto argv = c_list(argv_text);
    auto envp = c_list(command.env);
    const char* cwd = command.cwd ? command.cwd->c_str() : nullptr;

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return weft::fail(os_error_text(errno));
    struct winsize ws {};
    ws.ws_row = size.rows;
    ws.ws_col = size.cols;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) exec_child(argv.data(), envp.data(), cwd, status[1]);
    const int fork_error = errno;
    ::close(status[1]);
    Fd status_read(status[0]);
    if (pid < 0) return weft::fail(os_error_text(fork_error));

    Fd controlling(master);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    int exec_error = 0;
    ssize_t n;
    while ((n = ::read(status_read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof exec_error)) {
        wait_for(pid);
        return weft::fail(os_error_text(exec_error));
    }
    return Started{std::move(controlling), Child(pid)};
}

weft::Result<Fd> duplicate(const Fd& master) {
    int fd = fcntl(master.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return weft::fail(os_error_text(errno));
    return Fd(fd);
}

weft::Result<std::pair<Fd, Fd>> wake_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return weft::fail(os_error_text(errno));
    return std::pair<Fd, Fd>(Fd(fds[0]), Fd(fds[1]));
}

weft::Status write_all(const Fd& writer, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(writer.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return weft::fail(os_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

weft::Status resize(const Fd& master, Size size) {
    struct winsize ws {};
    ws.ws_row = size.rows;
    ws.ws_col = size.cols;
    if (ioctl(master.get(), TIOCSWINSZ, &ws) != 0) return weft::fail(os_error_text(errno));
    return {};
}

std::size_t read_or_wake(const Fd& output, const Fd& wake, char* buffer, std::size_t size) {
    pollfd fds[2] = {{output.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (fds[1].revents != 0) return 0;
        if (fds[0].revents == 0) continue;
        ssize_t n = ::read(output.get(), buffer, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;  // EIO once every holder of the terminal's other side is gone
    }
}

}  // namespace tavro::terminal::pty
