// Terminal sessions: starting a shell on a pseudo terminal, input, size and ending it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "terminal/pty.hpp"
#include "terminal/reader.hpp"
#include "terminal/terminal_state.hpp"

namespace tavro {

// One open terminal, owned by the table. The output stream is the reader's, not the table's.
struct TerminalSession {
    terminal::pty::Fd master;  // the controlling side: size; closing it hangs the terminal up
    terminal::pty::Fd writer;  // the shell's keyboard input
    terminal::pty::Child child;
    terminal::pty::Fd wake;    // closing it ends the reader even while a job still holds the terminal

    // Kills the child, wakes the reader, closes the terminal and reaps the child; once.
    void end();
    ~TerminalSession() { end(); }
};

}  // namespace tavro

namespace tavro::terminal {

inline constexpr std::string_view kDefaultProgram = "powershell.exe";
inline constexpr std::string_view kNoSuchTerminal = "no such terminal";

// Rows at least 2 (30 when not given), columns at least 10 (100 when not given).
pty::Size spawn_size(std::optional<std::uint16_t> rows, std::optional<std::uint16_t> cols);
pty::Size clamp_size(std::uint16_t rows, std::uint16_t cols);

// The page's shell when it is given and not empty, else the default.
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
weft::Status pty_write(TerminalState& state, std::uint32_t id, std::string_view data);
weft::Status pty_resize_session(TerminalState& state, std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
weft::Status pty_kill(TerminalState& state, std::uint32_t id);

}  // namespace tavro::terminal
