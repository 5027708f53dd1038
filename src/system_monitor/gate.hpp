// The group's gate and the runner of its outside programs.
#pragma once

#include <string>
#include <vector>

#include <weft/app.hpp>
#include <weft/result.hpp>

namespace tavro::system_monitor {

inline constexpr const char* kRefusal = "system monitor commands are only available in the System Monitor app";

// Passes when the panel's start address contains "/app/system-monitor".
weft::Status require_system_monitor_app(const weft::App& app);

// Runs `program` (looked up on PATH) with `args`, no console, an empty standard input, and answers
// what it printed on its standard output as UTF-8 (invalid parts replaced). A program that cannot
// start answers the empty text; its error output and exit status are not looked at.
std::string run_hidden_capture(const std::string& program, const std::vector<std::string>& args);

}  // namespace tavro::system_monitor
