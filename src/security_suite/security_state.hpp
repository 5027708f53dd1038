// The security suite's in-memory state; nothing of it is written to disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/state_guard.hpp"

namespace tavro {

// One quarantined file: where it came from and its whole content.
struct QuarantineItem {
    std::string original;  // the path as it was given, not normalised
    std::vector<std::uint8_t> data;
};

struct SecurityData {
    std::vector<std::string> shield;   // shielded folders, in the order they were added
    std::vector<std::string> rt_dirs;  // folders under real-time protection; no command changes them
    std::map<std::string, QuarantineItem> quarantine;  // by quarantined name
    bool rt_on = false;
};

// A holder that failed half-way makes every later command answer "busy".
struct SecurityState : StateGuard<SecurityData> {
    SecurityState() : StateGuard("busy") {}
};

}  // namespace tavro
