// The table of command shells the terminal panel can offer.
#pragma once

#include <string>

#include <weft/invoke.hpp>

namespace tavro::terminal {

// True when a metadata query on the path succeeds (links followed); a folder counts too.
bool shell_exe_exists(const std::string& path);

// {"shells": [{"id", "name", "path"}, ...]}: the rows whose program is present, in table order;
// "cmd" always.
weft::Json pty_shells();

}  // namespace tavro::terminal
