// The process list, ending processes and changing their priority.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "system_monitor/system_monitor_state.hpp"

namespace tavro::system_monitor {

// Refreshes the process table and lists it with the shell's own id ("processes", "self").
weft::Result<weft::Json> sysmon_processes(SystemMonitorState& state);

// Ends one process of the table; true when it was.
using ProcessEnder = std::function<bool(const Process&)>;

// This system's ender (kill_linux.cpp): SIGKILL through a pidfd, so no signal reaches a process
// that took over the id after the table was read; kill(2) on kernels without pidfds.
bool end_process(const Process& p);
// The Windows form: taskkill.exe /PID <id> /F, ended when it exits 0.
bool end_with_taskkill(const Process& p);

// Ends pid (and with `tree` its descendants, deepest first); answers "asked" and "ended".
weft::Result<weft::Json> sysmon_kill(SystemMonitorState& state, std::uint32_t pid, bool tree,
                                     const ProcessEnder& end = end_process);

// Sets pid's priority class: refuses the system's ids and the shell's own, then this system's form.
weft::Status sysmon_priority(std::uint32_t pid, const std::string& level);

// This system's form (priority_linux.cpp): every thread of the process gets the class's nice value.
weft::Status set_priority(std::uint32_t pid, const std::string& level);
// The Windows form: PowerShell sets the class and prints "ok".
weft::Status priority_by_powershell(std::uint32_t pid, const std::string& level);

// One process as the page sees it; `n` is the number of logical processors (1 when none).
weft::Json process_entry_json(const Process& p, const std::map<std::uint32_t, std::string>& users, float n);

// The word the page gets for a status.
std::string status_word(ProcessStatus status);

// The PowerShell priority class of a level word, and the script that sets it.
std::string priority_class(const std::string& level);
std::string priority_script(std::uint32_t pid, const std::string& level);

// The nice value of a priority class: Idle 19, BelowNormal 10, Normal 0, AboveNormal -5, High -10.
int class_nice(const std::string& priority_class);

inline constexpr const char* kPriorityRefused = "could not change the priority (more rights needed)";

}  // namespace tavro::system_monitor
