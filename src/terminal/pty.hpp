// The pseudo terminal as the terminal group needs it: open one with a program started on it,
// more handles on its controlling side, input, size, and ending the program's session. Linux
// implementation in pty_linux.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/result.hpp>

namespace tavro::terminal::pty {

// An owned descriptor, closed when dropped or reset.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

private:
    int fd_ = -1;
};

struct Size {
    std::uint16_t rows = 0;
    std::uint16_t cols = 0;
};

struct Command {
    std::string program;               // a path, or a bare name looked up on PATH
    std::vector<std::string> args;     // after the program
    std::optional<std::string> cwd;    // entered when the child can; else the child stays where it is
    std::vector<std::string> env;      // the whole environment, "NAME=value"
};

// The started program. Signalled only before it is reaped, so a reused process id is never hit.
class Child {
public:
    Child() = default;
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(Child&& other) noexcept : pid_(other.pid_), ended_(other.ended_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    ~Child() { release(); }

    pid_t pid() const { return pid_; }
    // Ends the child's whole session: a hang-up to each of its process groups, up to `grace` for
    // them to go, then SIGKILL to every process still in it. A job that left the session is not
    // touched. Failures are ignored.
    void end_session(std::chrono::milliseconds grace);
    // Only the hang-up, without waiting (for the process's own end).
    void hang_up();
    // Lets go of the child: waits for it when its session was ended, else a background waiter
    // reaps it whenever it ends.
    void release();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

struct Started {
    Fd master;  // close-on-exec from its opening on; the child's side is not kept
    Child child;
};

// The default environment of a new program: this process's own.
std::vector<std::string> default_environment();

// Opens a pseudo terminal of `size` (both ends close-on-exec from the start, so a program another
// thread starts meanwhile inherits neither) and starts the command on it as a session leader with
// a clean signal state and no descriptor of this process but the terminal. Fails with the system's
// error text when the terminal cannot be opened, or when the child cannot take the terminal, enter
// the folder or start the program (nothing is left then).
weft::Result<Started> start(Size size, const Command& command);

// Another close-on-exec handle on the same controlling side.
weft::Result<Fd> duplicate(const Fd& master);

// A pipe whose write end, once closed, wakes a reader (read end first).
weft::Result<std::pair<Fd, Fd>> wake_pipe();

weft::Status resize(const Fd& master, Size size);

// Makes writes through the terminal's controlling side return at once instead of blocking (the
// flag is shared by every handle on it; the reader copes with it).
weft::Status set_nonblocking(const Fd& writer);
// Input through a handle made non-blocking: the bytes written at once (0 when the terminal takes
// none now), or the system's error text.
weft::Result<std::size_t> write_some(const Fd& writer, std::string_view bytes);
// Waits until the terminal takes input again or `wake` is readable.
void wait_writable_or_wake(const Fd& writer, const Fd& wake);

// A byte of `bytes` that the terminal's line discipline turns into a signal (interrupt, quit,
// suspend) as the terminal is set now, with that signal; none when signals are off.
struct SignalByte {
    std::size_t at = 0;
    int signal = 0;
};
std::optional<SignalByte> find_signal_byte(const Fd& master, std::string_view bytes);
// What the line discipline does with such a byte, ahead of input still waiting: the input the
// shell has not read yet is thrown away (unless the terminal is set to keep it) and the signal goes
// to the terminal's foreground process group.
weft::Status deliver_signal(const Fd& master, int signal);

// An event descriptor: readable once notified, until drained.
weft::Result<Fd> event_fd();
void notify(const Fd& event);
void drain(const Fd& event);

// Waits for output or for the wake pipe; answers the bytes read (> 0), or 0 when the output ended,
// failed or the wake pipe's write end was closed.
std::size_t read_or_wake(const Fd& output, const Fd& wake, char* buffer, std::size_t size);

// Waits until `signal` or the wake pipe is readable (or hung up): true for the signal, false for
// the wake pipe or a failure.
bool wait_signal_or_wake(const Fd& signal, const Fd& wake);

}  // namespace tavro::terminal::pty
