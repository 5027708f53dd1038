// Terminal sessions: starting a shell on a pseudo terminal, input, size and ending it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "terminal/input.hpp"
#include "terminal/pty.hpp"
#include "terminal/reader.hpp"
#include "terminal/terminal_state.hpp"

namespace tavro {

// One open terminal, owned by the table. The output stream is the reader's, not the table's.
struct TerminalSession {
    terminal::pty::Fd master;  // the controlling side: size; closing it hangs the terminal up
    std::unique_ptr<terminal::InputQueue> input;  // the shell's keyboard input, written in order
    terminal::pty::Child child;
    terminal::pty::Fd wake;    // closing it ends the reader even while a job still holds the terminal

    // Ends the shell's whole session (a hang-up, up to `grace`, then SIGKILL to what is left),
    // fails the input still queued, wakes the reader, closes the terminal and reaps the shell; once.
    void end(std::chrono::milliseconds grace = std::chrono::milliseconds(100));
    // At the process's end only the hang-up is sent, without a wait.
    ~TerminalSession();
};

}  // namespace tavro

namespace tavro::terminal {

// The Windows form's default program; the Linux build starts the user's login shell (shells.hpp).
inline constexpr std::string_view kDefaultProgram = "powershell.exe";
inline constexpr std::string_view kNoSuchTerminal = "no such terminal";

// Rows at least 2 (30 when not given), columns at least 10 (100 when not given).
pty::Size spawn_size(std::optional<std::uint16_t> rows, std::optional<std::uint16_t> cols);
pty::Size clamp_size(std::uint16_t rows, std::uint16_t cols);

// The page's shell when it is given and not empty, else this system's default (default_shell()).
std::string chosen_program(const std::optional<std::string>& shell);
// "-NoLogo" for PowerShell, "/k" for cmd, judged by the end of the lower-cased program text.
std::optional<std::string> shell_argument(std::string_view program);
// The page's folder when it is an existing folder, else the user's profile folder, else none.
std::optional<std::string> working_folder(const std::optional<std::string>& cwd);
// The default environment with the terminal's own TERM, COLORTERM and TERM_PROGRAM.
std::vector<std::string> shell_environment();

// The bodies of the session commands (their arms run the gate first).
weft::Result<weft::Json> pty_spawn_session(EventSink sink, TerminalState& state, const std::optional<std::string>& shell,
                                           const std::optional<std::string>& cwd, std::optional<std::uint16_t> cols,
                                           std::optional<std::uint16_t> rows);
// Queues the bytes behind the session's earlier input; `done` gets the outcome once they are
// written (at once, on this thread, for "busy", "no such terminal" and input that goes at once).
void pty_write(TerminalState& state, std::uint32_t id, std::string data, InputQueue::Done done);
weft::Status pty_resize_session(TerminalState& state, std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
weft::Status pty_kill(TerminalState& state, std::uint32_t id);

}  // namespace tavro::terminal
