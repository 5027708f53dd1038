/*
 * Builds the monitor's starting state from the system, network and disk readers, checks an app
 * against the group's start path, and runs outside programs for their printed text, which the GPU
 * passes then parse.
 */
#include "system_monitor/gate.hpp"

#include "base/panel.hpp"
#include "platform/process.hpp"
#include "system_monitor/system_monitor_state.hpp"
#include "system_monitor/text.hpp"

namespace tavro {

std::shared_ptr<SystemMonitorState> make_system_monitor_state() {
    SystemMonitorData data;
    data.system = system_monitor::load_system_info();
    data.networks = system_monitor::list_networks();
    data.disks = system_monitor::list_disks();
    // Taken after the three loads, so the time they need does not count towards the first
    // interval.
    data.last_sample = std::chrono::steady_clock::now();
    return std::make_shared<SystemMonitorState>(std::move(data));
}

}  // namespace tavro

namespace tavro::system_monitor {

weft::Status require_system_monitor_app(const weft::App& app) { return gate(app, "/app/system-monitor", kRefusal); }

std::string run_hidden_capture(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ProcessOptions options;
    options.no_console = true;
    options.empty_stdin = true;
    auto run = platform::run_capture(argv, options);
    if (!run) return {};
    return lossy_utf8(run->out);
}

}  // namespace tavro::system_monitor
