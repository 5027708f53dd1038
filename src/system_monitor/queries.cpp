#include "system_monitor/queries.hpp"

#include <weft/json_text.hpp>

#include "system_monitor/arms.hpp"
#include "system_monitor/gate.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

const std::string kServicesScript =
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-Service | Select-Object "
    "Name,DisplayName,@{n='Status';e={$_.Status.ToString()}},@{n='StartType';e={$_.StartType.ToString()}} | "
    "ConvertTo-Json -Compress";
const std::string kStartupScript =
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-CimInstance Win32_StartupCommand | Select-Object "
    "Name,Command,Location,User | ConvertTo-Json -Compress";
const std::string kWindowsScript =
    "Get-Process | Where-Object { $_.MainWindowHandle -ne 0 } | Select-Object -ExpandProperty Id | "
    "ConvertTo-Json -Compress";

std::optional<std::uint32_t> low_bits(const weft::Json& v) {
    if (v.is_number_unsigned()) return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

weft::Json parse_printed_json(const std::string& output) {
    auto value = weft::parse_outside_json(trim_ws(output));
    if (!value) return weft::Json::array();
    return std::move(*value);
}

weft::Json pids_of(const weft::Json& printed) {
    weft::Json pids = weft::Json::array();
    if (printed.is_array()) {
        for (const auto& item : printed)
            if (auto id = low_bits(item)) pids.push_back(*id);
    } else if (printed.is_number()) {
        pids.push_back(low_bits(printed).value_or(0));
    }
    return pids;
}

weft::Json one_or_array(std::vector<weft::Json> items) {
    if (items.size() == 1) return std::move(items.front());
    weft::Json out = weft::Json::array();
    for (auto& item : items) out.push_back(std::move(item));
    return out;
}

weft::Json services_by_powershell() {
    return {{"services", parse_printed_json(run_hidden_capture("powershell", {"-NoProfile", "-Command", kServicesScript}))}};
}

weft::Json startup_by_powershell() {
    return {{"startup", parse_printed_json(run_hidden_capture("powershell", {"-NoProfile", "-Command", kStartupScript}))}};
}

weft::Json app_windows_by_powershell() {
    auto printed = parse_printed_json(
        run_hidden_capture("powershell", {"-NoProfile", "-NonInteractive", "-Command", kWindowsScript}));
    return {{"pids", pids_of(printed)}};
}

std::string cmd_start_command_line(const std::string& command) {
    // "start" takes a first quoted argument as the window's title, hence the empty one.
    return "cmd /c start \"\" " + command;
}

weft::Status run_by_cmd(const std::string& command, const CommandLineStarter& start) {
    return start(cmd_start_command_line(command));
}

weft::Status sysmon_run(const std::string& cmd) {
    const std::string command(trim_ws(cmd));
    if (command.empty()) return weft::fail("empty");
    return start_command(command);
}

void sysmon_services_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::app_handle, [](const weft::App& app) -> weft::Result<weft::Json> {
        if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
        return sysmon_services();
    });
}

void sysmon_startup_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::app_handle, [](const weft::App& app) -> weft::Result<weft::Json> {
        if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
        return sysmon_startup();
    });
}

void sysmon_app_windows_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::app_handle, [](const weft::App& app) -> weft::Result<weft::Json> {
        if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
        return sysmon_app_windows();
    });
}

void sysmon_run_arm(weft::Request&& request) {
    weft::serve(request, tavro::os_key("cmd"), [&](const std::string& cmd) -> weft::Status {
        if (auto g = require_system_monitor_app(request.app); !g) return g;
        return sysmon_run(cmd);
    });
}

}  // namespace tavro::system_monitor
