// Services, start-up items, application windows and running a command line. The commands' bodies
// are this system's forms (services_linux.cpp, startup_linux.cpp, app_windows_linux.cpp,
// run_linux.cpp); the Windows forms, which ask PowerShell and start cmd, are kept beside them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

namespace tavro::system_monitor {

// {"services": ...}: every service of the system with "Name", "DisplayName", "Status" and
// "StartType"; a single object for one, the empty array for none.
weft::Json sysmon_services();
// {"startup": ...}: the programs started with the session: "Name", "Command", "Location", "User";
// a single object for one, the empty array for none.
weft::Json sysmon_startup();
// {"pids": [...]}: the processes that own a top-level window.
weft::Json sysmon_app_windows();
// Starts the trimmed command line, not waited for; "empty" when nothing is left of it.
weft::Status sysmon_run(const std::string& cmd);
// This system's start of a trimmed, non-empty command line (run_linux.cpp).
weft::Status start_command(const std::string& command);

// A service's "Status" from its unit's active state, and its "StartType" from its unit file's
// state (services_linux.cpp).
std::string service_status(std::string_view active_state);
std::string service_start_type(std::string_view unit_file_state);

// Several items as an array, one as that object alone, none as the empty array (the shape
// PowerShell's JSON conversion gives).
weft::Json one_or_array(std::vector<weft::Json> items);

// --- The Windows forms ---------------------------------------------------------------------

weft::Json services_by_powershell();
weft::Json startup_by_powershell();
weft::Json app_windows_by_powershell();

// Starts a program from a whole Windows command line, without a console window.
using CommandLineStarter = std::function<weft::Status(const std::string& command_line)>;
// cmd's start with the command as written by cmd_start_command_line.
weft::Status run_by_cmd(const std::string& command, const CommandLineStarter& start);

// PowerShell's output as one JSON value, the empty array when it is not exactly one.
weft::Json parse_printed_json(const std::string& output);

// The process ids of a printed value: whole non-negative numbers, low 32 bits.
weft::Json pids_of(const weft::Json& printed);

// The Windows command line that starts `command` (trimmed, not empty) through cmd's start, the
// command written as typed so that its own arguments stay arguments.
std::string cmd_start_command_line(const std::string& command);

}  // namespace tavro::system_monitor
