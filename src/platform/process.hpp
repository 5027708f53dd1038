// Starting outside programs. Every child is reaped (one waiter per child), so none is left a zombie.
#pragma once

#include <string>
#include <vector>

#include <weft/result.hpp>

namespace tavro::platform {

struct ProcessOptions {
    bool discard_output = false;  // stdout and stderr to /dev/null
    bool no_console = false;      // "without a console window": nothing to do on Linux, kept for the record
    bool empty_stdin = false;     // stdin from /dev/null instead of the shell's own
    bool stderr_with_output = false;  // run_capture: stderr joins the captured output
    bool new_session = false;         // a session of its own: no terminal, no signal of the shell's group
};

// The system's error text: "<message> (os error <code>)".
std::string os_error_text(int code);

// Starts argv[0] (looked up on PATH) and waits; answers its exit code (128 + signal when killed),
// or the system's error text when it cannot start.
weft::Result<int> run_and_wait(const std::vector<std::string>& argv, ProcessOptions options = {});

struct Captured {
    int exit_code = 0;
    std::string out;  // standard output, bytes as read
};
// Starts argv[0], captures its standard output (stderr discarded unless asked for) and waits.
weft::Result<Captured> run_capture(const std::vector<std::string>& argv, ProcessOptions options = {});

// Starts argv[0] and does not wait; the child is reaped in the background.
weft::Status spawn_detached(const std::vector<std::string>& argv, ProcessOptions options = {});

// Waits for the child `pid` on a small detached thread of its own, so it never stays a zombie.
void reap_in_background(int pid);

// The path of the running program (/proc/self/exe).
weft::Result<std::string> current_exe();

}  // namespace tavro::platform
