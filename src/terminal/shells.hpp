// The tables of command shells the terminal panel can offer: rows {"id", "name", "path"} in table
// order, each listed only when its program is present (one row of each table always is).
#pragma once

#include <functional>
#include <string>

#include <weft/invoke.hpp>

namespace tavro::terminal {

// True when a metadata query on the path succeeds (links followed); a folder counts too.
bool shell_exe_exists(const std::string& path);

// How a table asks whether a program is present.
using ShellExists = std::function<bool(const std::string& path)>;

// {"shells": [...]}: the Windows table, under "SystemRoot" (else C:\Windows); "cmd" always.
weft::Json windows_shells(const ShellExists& exists = shell_exe_exists);
// {"shells": [...]}: the Linux table, pwsh, bash, zsh, fish, then "sh" always.
weft::Json linux_shells(const ShellExists& exists = shell_exe_exists);

// This system's table (shells_linux.cpp).
weft::Json pty_shells();

// The program started for a page that names none: on Linux the user's login shell.
std::string default_shell();
// That choice from its candidates: `shell_env` ($SHELL) when it is the absolute path of an
// executable file, else the password entry's shell when it is one, else "/bin/sh".
std::string login_shell(const char* shell_env, const char* passwd_shell);

// One row of a table.
weft::Json shell_row(const char* id, const char* name, const std::string& path);

}  // namespace tavro::terminal
