// What the system monitor's tests share: stand-ins printing fixture output, a real state.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/stand_ins.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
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

using tavro::test::ScopedEnv;

// Polls `done` every 10 ms for up to `limit`; false when it never held.
template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An id no process has now.
inline std::uint32_t unused_pid() {
    std::uint32_t pid = 4000000;
    while (std::filesystem::exists("/proc/" + std::to_string(pid))) ++pid;
    return pid;
}

inline void poison(SystemMonitorState& state) {
    auto held = state.lock();
    (*held).poison();
}

}  // namespace tavro::test
