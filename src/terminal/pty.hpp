// The pseudo terminal as the terminal group needs it: open one with a program started on it,
// more handles on its controlling side, input, size, and ending the program. Linux implementation
// in pty_linux.cpp (forkpty).
#pragma once

#include <sys/types.h>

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
    Child(Child&& other) noexcept : pid_(other.pid_), killed_(other.killed_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    ~Child() { release(); }

    pid_t pid() const { return pid_; }
    // Hangs up and kills the child's process group; failures are ignored.
    void kill();
    // Lets go of the child: waits for it when it was killed, else a background waiter reaps it
    // whenever it ends.
    void release();

private:
    pid_t pid_ = -1;
    bool killed_ = false;
};

struct Started {
    Fd master;  // close-on-exec; the child's side is not kept
    Child child;
};

// The default environment of a new program: this process's own.
std::vector<std::string> default_environment();

// Opens a pseudo terminal of `size` and starts the command on it as a session leader with a clean
// signal state and no descriptor of this process but the terminal. Fails with the system's error
// text when the terminal cannot be opened or the program cannot be started (nothing is left then).
weft::Result<Started> start(Size size, const Command& command);

// Another close-on-exec handle on the same controlling side.
weft::Result<Fd> duplicate(const Fd& master);

// A pipe whose write end, once closed, wakes a reader (read end first).
weft::Result<std::pair<Fd, Fd>> wake_pipe();

weft::Status write_all(const Fd& writer, std::string_view bytes);
weft::Status resize(const Fd& master, Size size);

// Waits for output or for the wake pipe; answers the bytes read (> 0), or 0 when the output ended,
// failed or the wake pipe's write end was closed.
std::size_t read_or_wake(const Fd& output, const Fd& wake, char* buffer, std::size_t size);

}  // namespace tavro::terminal::pty
