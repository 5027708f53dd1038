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

// One row of a table.
weft::Json shell_row(const char* id, const char* name, const std::string& path);

}  // namespace tavro::terminal
