// The system monitor's state, created at setup only in the system-monitor build.
#pragma once

#include <chrono>

#include "base/state_guard.hpp"

namespace tavro {

struct SystemMonitorData {
    // The system-information sampler, the network interfaces and the disks are added with the
    // system monitor's commands; setup then fills them before registering the state.
    std::chrono::steady_clock::time_point last_sample = std::chrono::steady_clock::now();
};

// A holder that failed half-way makes snapshot, processes and kill answer "busy".
struct SystemMonitorState : StateGuard<SystemMonitorData> {
    SystemMonitorState() : StateGuard("busy") {}
};

}  // namespace tavro
