// The system monitor's state, created at setup only in the system-monitor build.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "base/state_guard.hpp"
#include "system_monitor/system_info.hpp"

namespace tavro {

struct SystemMonitorData {
    system_monitor::SystemInfo system;
    std::vector<system_monitor::Network> networks;  // listed once, at creation
    std::vector<system_monitor::Disk> disks;        // listed once, at creation
    std::chrono::steady_clock::time_point last_sample = std::chrono::steady_clock::now();  // counters taken
};

// A holder that failed half-way makes snapshot, processes and kill answer "busy".
struct SystemMonitorState : StateGuard<SystemMonitorData> {
    SystemMonitorState() : StateGuard("busy") {}
    explicit SystemMonitorState(SystemMonitorData data) : StateGuard("busy", std::move(data)) {}
};

// The state as setup registers it: every figure loaded and refreshed once more, the network
// interfaces and the disks listed, the counters' time set to now.
std::shared_ptr<SystemMonitorState> make_system_monitor_state();

}  // namespace tavro
