// The queries handed to PowerShell (services, start-up items, windows) and running a command.
#pragma once

#include <string>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

namespace tavro::system_monitor {

weft::Json sysmon_services();
weft::Json sysmon_startup();
weft::Json sysmon_app_windows();
weft::Status sysmon_run(const std::string& cmd);

// PowerShell's output as one JSON value, the empty array when it is not exactly one.
weft::Json parse_printed_json(const std::string& output);

// The process ids of a printed value: whole non-negative numbers, low 32 bits.
weft::Json pids_of(const weft::Json& printed);

// The Windows command line that starts `command` (trimmed, not empty) through cmd's start, the
// command written as typed so that its own arguments stay arguments.
std::string cmd_start_command_line(const std::string& command);

}  // namespace tavro::system_monitor
