// The process list, ending processes and changing their priority.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "system_monitor/system_monitor_state.hpp"

namespace tavro::system_monitor {

// Refreshes the process table and lists it with the shell's own id ("processes", "self").
weft::Result<weft::Json> sysmon_processes(SystemMonitorState& state);

// Ends pid (and with `tree` its descendants, deepest first) with taskkill.exe; answers "asked"
// and "ended".
weft::Result<weft::Json> sysmon_kill(SystemMonitorState& state, std::uint32_t pid, bool tree);

// Sets pid's priority class through PowerShell.
weft::Status sysmon_priority(std::uint32_t pid, const std::string& level);

// One process as the page sees it; `n` is the number of logical processors (1 when none).
weft::Json process_entry_json(const Process& p, const std::map<std::uint32_t, std::string>& users, float n);

// The word the page gets for a status.
std::string status_word(ProcessStatus status);

// The PowerShell priority class of a level word, and the script that sets it.
std::string priority_class(const std::string& level);
std::string priority_script(std::uint32_t pid, const std::string& level);

}  // namespace tavro::system_monitor
