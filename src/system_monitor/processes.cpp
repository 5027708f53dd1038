#include "system_monitor/processes.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/process.hpp"
#include "system_monitor/arms.hpp"
#include "system_monitor/gate.hpp"
#include "system_monitor/snapshot.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

constexpr const char* kCannotEnd = "this process cannot be ended";

std::uint64_t since(std::uint64_t current, std::uint64_t previous) { return current > previous ? current - previous : 0; }

// The kernel cuts names at 15 bytes; the executable's file name then says it whole.
std::string display_name(const Process& p) {
    if (p.name.size() < 15 || !p.exe) return p.name;
    const auto slash = p.exe->rfind('/');
    const std::string file = slash == std::string::npos ? *p.exe : p.exe->substr(slash + 1);
    if (file.empty() || file.size() < p.name.size() || file.compare(0, p.name.size(), p.name) != 0) return p.name;
    return file;
}

float processor_count(const SystemInfo& info) { return info.cpus.empty() ? 1.0f : static_cast<float>(info.cpus.size()); }

}  // namespace

std::string status_word(ProcessStatus status) {
    switch (status) {
        case ProcessStatus::Idle:
        case ProcessStatus::Sleep: return "sleeping";
        case ProcessStatus::Run: return "running";
        case ProcessStatus::Stop: return "stopped";
        case ProcessStatus::Zombie: return "zombie";
        case ProcessStatus::Dead: return "dead";
        default: return "other";
    }
}

weft::Json process_entry_json(const Process& p, const std::map<std::uint32_t, std::string>& users, float n) {
    std::string cmd;
    for (std::size_t i = 0; i < p.cmd.size(); ++i) {
        if (i > 0) cmd += ' ';
        cmd += p.cmd[i];
    }
    weft::Json user = nullptr;
    if (p.user_id)
        if (auto it = users.find(*p.user_id); it != users.end()) user = it->second;
    return {
        {"cmd", std::move(cmd)},
        {"cpu", finite_or_null(p.cpu / n)},
        {"exe", p.exe ? weft::Json(*p.exe) : weft::Json(nullptr)},
        {"mem", p.memory},
        {"name", display_name(p)},
        {"pid", p.pid},
        {"ppid", p.parent ? weft::Json(*p.parent) : weft::Json(nullptr)},
        {"read", since(p.read_bytes, p.prev_read_bytes)},
        {"run", p.run_time},
        {"start", p.start_time},
        {"status", status_word(p.status)},
        {"user", std::move(user)},
        {"vmem", p.virtual_memory},
        {"written", since(p.written_bytes, p.prev_written_bytes)},
    };
}

weft::Result<weft::Json> sysmon_processes(SystemMonitorState& state) {
    auto held = state.lock();
    if (!held) return weft::fail(held.error());
    SystemInfo& info = (*held)->system;
    refresh_processes(info, ProcessDetail::Light);
    const auto users = list_users(info.processes);
    const float n = processor_count(info);
    weft::Json list = weft::Json::array();
    for (const auto& [pid, p] : info.processes) list.push_back(process_entry_json(p, users, n));
    return weft::Json{{"processes", std::move(list)}, {"self", static_cast<std::uint32_t>(getpid())}};
}

bool end_with_taskkill(const Process& p) {
    platform::ProcessOptions options;
    options.discard_output = true;
    options.no_console = true;
    options.empty_stdin = true;
    auto run = platform::run_and_wait({"taskkill.exe", "/PID", std::to_string(p.pid), "/F"}, options);
    return run && *run == 0;
}

weft::Result<weft::Json> sysmon_kill(SystemMonitorState& state, std::uint32_t pid, bool tree, const ProcessEnder& end) {
    const auto own = static_cast<std::uint32_t>(getpid());
    auto held = state.lock();
    if (!held) return weft::fail(held.error());
    SystemInfo& info = (*held)->system;
    refresh_processes(info, ProcessDetail::Light);
    const auto& table = info.processes;
    if (pid < 5 || pid == own) return weft::fail(kCannotEnd);
    if (auto self = table.find(own); self != table.end() && self->second.parent && *self->second.parent == pid)
        return weft::fail(kCannotEnd);

    std::vector<std::uint32_t> list{pid};
    if (tree) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint32_t parent = list[i];
            for (const auto& [id, p] : table) {
                if (!p.parent || *p.parent != parent || id == own) continue;
                if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
            }
        }
    }
    std::uint64_t ended = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto found = table.find(*it);
        if (found == table.end()) continue;
        if (end(found->second)) ++ended;
    }
    return weft::Json{{"asked", list.size()}, {"ended", ended}};
}

std::string priority_class(const std::string& level) {
    if (level == "low" || level == "efficiency") return "Idle";
    if (level == "below") return "BelowNormal";
    if (level == "above") return "AboveNormal";
    if (level == "high") return "High";
    return "Normal";
}

std::string priority_script(std::uint32_t pid, const std::string& level) {
    return "(Get-Process -Id " + std::to_string(pid) + ").PriorityClass='" + priority_class(level) + "'; if($?){'ok'}";
}

int class_nice(const std::string& priority_class) {
    if (priority_class == "Idle") return 19;
    if (priority_class == "BelowNormal") return 10;
    if (priority_class == "AboveNormal") return -5;
    if (priority_class == "High") return -10;
    return 0;
}

weft::Status sysmon_priority(std::uint32_t pid, const std::string& level) {
    if (pid < 5 || pid == static_cast<std::uint32_t>(getpid())) return weft::fail("not allowed");
    return set_priority(pid, level);
}

weft::Status priority_by_powershell(std::uint32_t pid, const std::string& level) {
    // Started like a normal program (with a console on Windows), unlike the group's queries.
    platform::ProcessOptions options;
    options.empty_stdin = true;
    auto run = platform::run_capture({"powershell", "-NoProfile", "-NonInteractive", "-Command", priority_script(pid, level)},
                                     options);
    if (!run) return weft::fail(std::move(run).error());
    if (lossy_utf8(run->out).find("ok") != std::string::npos) return {};
    return weft::fail(kPriorityRefused);
}

void sysmon_processes_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::state<SystemMonitorState>("state"), weft::app_handle,
                [](const std::shared_ptr<SystemMonitorState>& state, const weft::App& app) -> weft::Result<weft::Json> {
                    if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
                    return sysmon_processes(*state);
                });
}

void sysmon_kill_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::state<SystemMonitorState>("state"),
                weft::key<std::uint32_t>("pid"), weft::opt<bool>("tree"), weft::app_handle,
                [](const std::shared_ptr<SystemMonitorState>& state, std::uint32_t pid, std::optional<bool> tree,
                   const weft::App& app) -> weft::Result<weft::Json> {
                    if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
                    return sysmon_kill(*state, pid, tree.value_or(false));
                });
}

void sysmon_priority_arm(weft::Request&& request) {
    weft::serve(request, weft::key<std::uint32_t>("pid"), weft::key<std::string>("level"),
                [&](std::uint32_t pid, const std::string& level) -> weft::Status {
                    if (auto g = require_system_monitor_app(request.app); !g) return g;
                    return sysmon_priority(pid, level);
                });
}

}  // namespace tavro::system_monitor
