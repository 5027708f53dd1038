// What the system monitor's tests share: stand-ins printing fixture output, a real state.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "support/stand_ins.hpp"
#include "system_monitor/system_monitor_state.hpp"

namespace tavro::test {

// A stand-in `name` that prints `output` byte for byte (and records its arguments).
inline void add_printing(StandInPath& path, const std::string& name, const std::string& output,
                         const std::string& after = "exit 0") {
    const auto fixture = path.dir() / (name + ".out");
    std::ofstream(fixture, std::ios::binary) << output;
    path.add(name, "/bin/cat '" + fixture.string() + "'\n" + after);
}

// The state as setup makes it, from this machine's /proc and /sys.
inline std::shared_ptr<SystemMonitorState> real_state() { return make_system_monitor_state(); }

inline void poison(SystemMonitorState& state) {
    auto held = state.lock();
    (*held).poison();
}

}  // namespace tavro::test
