// The terminal's table of open sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tavro {

// One open pseudo-terminal session (defined with the session commands).
struct TerminalSession;

struct TerminalState {
    std::mutex mutex;
    bool poisoned = false;  // a holder failed half-way: every later command answers "busy"
    std::unordered_map<std::uint32_t, std::shared_ptr<TerminalSession>> sessions;
    std::uint32_t next_id = 0;  // the last id handed out; the first session gets 1
};

}  // namespace tavro
