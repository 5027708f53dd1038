// The terminal's table of open sessions, behind the group's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "base/state_guard.hpp"

namespace tavro {

// One open pseudo-terminal session (defined with the session commands).
struct TerminalSession;

struct TerminalTable {
    std::unordered_map<std::uint32_t, std::shared_ptr<TerminalSession>> sessions;
    std::uint32_t next_id = 0;  // the last id handed out; the first session gets 1
};

// A holder that failed half-way makes every later command answer "busy".
struct TerminalState : StateGuard<TerminalTable> {
    TerminalState() : StateGuard("busy") {}
};

}  // namespace tavro
