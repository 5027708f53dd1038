// The system monitor's state, created at setup only in the system-monitor build.
#pragma once

#include <chrono>
#include <mutex>

namespace tavro {

struct SystemMonitorState {
    std::mutex mutex;
    bool poisoned = false;  // a holder failed half-way: snapshot, processes and kill answer "busy"
    // The system-information sampler, the network interfaces and the disks are added with the
    // system monitor's commands; setup then fills them before registering the state.
    std::chrono::steady_clock::time_point last_sample = std::chrono::steady_clock::now();
};

}  // namespace tavro
