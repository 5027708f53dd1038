// The pseudo terminal on Linux: posix_openpt with both ends close-on-exec from the start, a fork,
// and a close-on-exec status pipe through which the child reports any step that fails before its
// program runs.
#include "terminal/pty.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/proc_stat.hpp"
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

// In the child, between fork and exec: only async-signal-safe calls. Whatever fails is reported
// through the status pipe, so the spawn answers the failure rather than a dead shell.
[[noreturn]] void exec_child(int other, int status_fd, char* const* argv, char* const* envp, const char* cwd) {
    int err = 0;
    auto failed = [&] { err = errno; };
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    }
    // Both out of the way of 0-3 first, so no dup below lands on the other.
    int status = fcntl(status_fd, F_DUPFD_CLOEXEC, 10);
    int term = status < 0 ? -1 : fcntl(other, F_DUPFD_CLOEXEC, 10);
    if (status < 0) status = status_fd;
    if (term < 0) {
        failed();
    } else if (setsid() < 0 || ioctl(term, TIOCSCTTY, 0) < 0) {
        failed();
    } else if (dup2(term, 0) < 0 || dup2(term, 1) < 0 || dup2(term, 2) < 0) {
        failed();
    } else if (dup3(status, 3, O_CLOEXEC) < 0) {
        failed();
    } else {
        // Keep only the terminal (0-2) and the status pipe (3, still close-on-exec): the display
        // connection, web process sockets and other sessions' terminals stay with the shell.
        status = 3;
        closefrom(4);
        if (cwd && chdir(cwd) < 0) {
            failed();
        } else {
            execvpe(argv[0], argv, envp);
            failed();
        }
    }
    (void)!write(status, &err, sizeof err);
    _exit(127);
}

// The other end of `master`, opened close-on-exec and without becoming this process's terminal.
int open_other_end(int master) {
    int fd = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || (errno != EINVAL && errno != ENOTTY)) return fd;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return -1;
    return ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// A process of a session, with its group.
struct Member {
    pid_t pid = 0;
    pid_t pgrp = 0;
};

// The live (not yet ended) processes of session `sid`.
std::vector<Member> session_members(pid_t sid) {
    std::vector<Member> out;
    DIR* dir = opendir("/proc");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        auto p = platform::read_proc_stat(static_cast<pid_t>(pid));
        if (p && p->session == sid && p->state != 'Z' && p->state != 'X') out.push_back({static_cast<pid_t>(pid), p->pgrp});
    }
    closedir(dir);
    return out;
}

// SIGKILL to `pid` only while it is still in session `sid`: through a descriptor of the process,
// checked after it is opened, so a reused id is never hit.
void kill_member(pid_t pid, pid_t sid) {
    Fd handle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!handle) {
        if (errno == ENOSYS) ::kill(pid, SIGKILL);
        return;
    }
    auto p = platform::read_proc_stat(pid);
    if (p && p->session == sid) syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0);
}

}  // namespace

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        ended_ = other.ended_;
    }
    return *this;
}

void Child::hang_up() {
    if (pid_ <= 0) return;
    // Every group of the session: an interactive shell gives each job a group of its own. A stopped
    // job only sees the hang-up once it is continued.
    for (const auto& p : session_members(pid_)) {
        ::kill(-p.pgrp, SIGHUP);
        ::kill(-p.pgrp, SIGCONT);
    }
    ::kill(-pid_, SIGHUP);
}

void Child::end_session(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    hang_up();
    const auto until = std::chrono::steady_clock::now() + grace;
    std::vector<Member> left = session_members(pid_);
    while (!left.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        left = session_members(pid_);
    }
    for (const auto& p : left) kill_member(p.pid, pid_);
    // The shell is ours and not yet reaped, so its id is still its own.
    ::kill(pid_, SIGKILL);
    ended_ = true;
}

void Child::release() {
    if (pid_ <= 0) return;
    if (ended_)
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

    Fd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) return weft::fail(os_error_text(errno));
    if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) return weft::fail(os_error_text(errno));
    Fd other(open_other_end(master.get()));
    if (!other) return weft::fail(os_error_text(errno));
    if (auto sized = resize(master, size); !sized) return weft::fail(std::move(sized).error());

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return weft::fail(os_error_text(errno));
    Fd status_read(status[0]), status_write(status[1]);
    const pid_t pid = fork();
    if (pid == 0) exec_child(other.get(), status_write.get(), argv.data(), envp.data(), cwd);
    const int fork_error = errno;
    status_write.reset();
    other.reset();
    if (pid < 0) return weft::fail(os_error_text(fork_error));

    int child_error = 0;
    ssize_t n;
    while ((n = ::read(status_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof child_error)) {
        wait_for(pid);
        return weft::fail(os_error_text(child_error));
    }
    return Started{std::move(master), Child(pid)};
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

weft::Status resize(const Fd& master, Size size) {
    struct winsize ws {};
    ws.ws_row = size.rows;
    ws.ws_col = size.cols;
    if (ioctl(master.get(), TIOCSWINSZ, &ws) != 0) return weft::fail(os_error_text(errno));
    return {};
}

weft::Status set_nonblocking(const Fd& writer) {
    const int flags = fcntl(writer.get(), F_GETFL);
    if (flags < 0) return weft::fail(os_error_text(errno));
    if (!(flags & O_NONBLOCK) && fcntl(writer.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return weft::fail(os_error_text(errno));
    return {};
}

weft::Result<std::size_t> write_some(const Fd& writer, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(writer.get(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return weft::fail(os_error_text(errno));
        break;
    }
    return done;
}

void wait_writable_or_wake(const Fd& writer, const Fd& wake) {
    pollfd fds[2] = {{writer.get(), POLLOUT, 0}, {wake.get(), POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
}

std::optional<SignalByte> find_signal_byte(const Fd& master, std::string_view bytes) {
    termios t {};
    // On the controlling side this reads the settings of the shell's side.
    if (tcgetattr(master.get(), &t) != 0 || !(t.c_lflag & ISIG)) return std::nullopt;
    const std::pair<cc_t, int> table[] = {{t.c_cc[VINTR], SIGINT}, {t.c_cc[VQUIT], SIGQUIT}, {t.c_cc[VSUSP], SIGTSTP}};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (auto [c, sig] : table) {
            if (c != _POSIX_VDISABLE && static_cast<cc_t>(bytes[i]) == c) return SignalByte{i, sig};
        }
    }
    return std::nullopt;
}

weft::Status deliver_signal(const Fd& master, int signal) {
    termios t {};
    const bool keep = tcgetattr(master.get(), &t) == 0 && (t.c_lflag & NOFLSH);
    if (!keep) {
        // What the shell's side has not taken yet from the controlling side, then what its line
        // discipline holds unread.
        (void)ioctl(master.get(), TCFLSH, TCOFLUSH);
        Fd other(open_other_end(master.get()));
        if (other) (void)ioctl(other.get(), TCFLSH, TCIFLUSH);
    }
    if (ioctl(master.get(), TIOCSIG, signal) != 0) return weft::fail(os_error_text(errno));
    return {};
}

weft::Result<Fd> event_fd() {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return weft::fail(os_error_text(errno));
    return Fd(fd);
}

void notify(const Fd& event) {
    const std::uint64_t one = 1;
    (void)!::write(event.get(), &one, sizeof one);
}

void drain(const Fd& event) {
    std::uint64_t count = 0;
    (void)!::read(event.get(), &count, sizeof count);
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
        // Writes made the terminal non-blocking: a wake-up without data is waited out.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return 0;  // EIO once every holder of the terminal's other side is gone
    }
}

bool wait_signal_or_wake(const Fd& signal, const Fd& wake) {
    pollfd fds[2] = {{signal.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[1].revents != 0) return false;
        if (fds[0].revents != 0) return true;
    }
}

}  // namespace tavro::terminal::pty
