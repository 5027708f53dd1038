// The system snapshot: processors, memory, disks, networks, temperatures, load and the system.
#pragma once

#include <chrono>
#include <string>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "system_monitor/system_monitor_state.hpp"

namespace tavro::system_monitor {

// Refreshes the figures under the state's lock and answers the snapshot object; "busy" when the
// state is poisoned.
weft::Result<weft::Json> sample_system(SystemMonitorState& state);

// One interface's entry, its rates over `elapsed` seconds.
weft::Json sample_networks(const Network& network, double elapsed);

// Bytes per second of a counter that went from `previous` to `current`; 0 when it went down.
std::uint64_t rate_per_second(std::uint64_t current, std::uint64_t previous, double elapsed);

// The seconds between two counter readings, never less than a millisecond.
double elapsed_seconds(std::chrono::steady_clock::duration between);

// "HDD", "SSD" or "Unknown(<n>)".
std::string disk_kind_debug(const DiskKind& kind);

// A 32-bit figure as a JSON number, null when not finite.
weft::Json finite_or_null(double value);

}  // namespace tavro::system_monitor
