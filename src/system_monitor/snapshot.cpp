/*
 * Builds the snapshot's JSON from the shared monitor state and from readings taken on the spot.
 * sample_system keeps the state's lock from the first refresh to the finished object, so rates and
 * totals in one answer come from the same counters. Network rates need the time of the previous
 * sample, which is kept in the state and moved forward on each call. Temperatures, load averages,
 * the physical core count and the system's facts are read anew each time and not stored.
 */
#include "system_monitor/snapshot.hpp"

#include <cmath>
#include <limits>

#include "system_monitor/arms.hpp"
#include "system_monitor/gate.hpp"

namespace tavro::system_monitor {

namespace {

// The prefix test is case-sensitive, while "loopback" is found anywhere in the name and in any
// ASCII case. An interface named "lo" matches neither test and counts as virtual only through
// under_virtual.
bool is_virtual(const Network& n) {
    if (n.name.rfind("vEthernet", 0) == 0 || n.under_virtual) return true;
    std::string lower = n.name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find("loopback") != std::string::npos;
}

weft::Json cpu_json(const SystemInfo& info) {
    weft::Json cores = weft::Json::array();
    std::uint64_t sum = 0;
    for (const Cpu& cpu : info.cpus) {
        cores.push_back({{"mhz", cpu.mhz}, {"usage", finite_or_null(cpu.usage)}});
        sum += cpu.mhz;
    }
    std::uint64_t mhz = info.global.mhz;
    // Without an overall frequency the mean of the processors stands in, rounded down: 2400 and
    // 3001 give 2700. The empty check prevents a division by zero.
    if (mhz == 0) mhz = info.cpus.empty() ? 0 : sum / info.cpus.size();
    auto physical = physical_core_count();
    return {
        {"brand", info.cpus.empty() ? std::string() : info.cpus.front().brand},
        {"cores", std::move(cores)},
        {"logical", info.cpus.size()},
        {"mhz", mhz},
        {"physical", physical ? weft::Json(*physical) : weft::Json(nullptr)},
        {"usage", finite_or_null(info.global.usage)},
    };
}

weft::Json os_json() {
    const OsFacts os = read_os();
    const auto text_or_null = [](const std::optional<std::string>& s) { return s ? weft::Json(*s) : weft::Json(nullptr); };
    return {
        {"arch", text_or_null(os.arch)},   {"boot", os.boot},
        {"host", text_or_null(os.host)},   {"kernel", text_or_null(os.kernel)},
        {"long", text_or_null(os.long_name)}, {"name", "Linux"},
        {"uptime", os.uptime},             {"version", os.version},
    };
}

}  // namespace

// JSON has no NaN or infinity, so such figures become null here before they reach the output.
weft::Json finite_or_null(double value) { return std::isfinite(value) ? weft::Json(value) : weft::Json(nullptr); }

std::string disk_kind_debug(const DiskKind& kind) {
    switch (kind.type) {
        case DiskKind::Type::Hdd: return "HDD";
        case DiskKind::Type::Ssd: return "SSD";
        case DiskKind::Type::Unknown: break;
    }
    // Reached by breaking out of the switch, so an unset kind, whose number defaults to -1, reads
    // "Unknown(-1)".
    return "Unknown(" + std::to_string(kind.number) + ")";
}

double elapsed_seconds(std::chrono::steady_clock::duration between) {
    const double seconds = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(between).count()) / 1e9;
    // The floor keeps the divisor of rate_per_second above zero. Samples 0.2 ms apart count as 1
    // ms, so 500 bytes become 500000 per second, not 2500000.
    return seconds < 0.001 ? 0.001 : seconds;
}

std::uint64_t rate_per_second(std::uint64_t current, std::uint64_t previous, double elapsed) {
    // The counters are unsigned, so subtracting after a reset would wrap to a huge number.
    const std::uint64_t counted = current > previous ? current - previous : 0;
    const double rate = static_cast<double>(counted) / elapsed;
    if (!(rate > 0)) return 0;  // NaN and negatives
    // The constant is 2^64, the first double too large for the result type; casting it or anything
    // above would be undefined behaviour.
    if (rate >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(rate);
}

weft::Json sample_networks(const Network& n, double elapsed) {
    return {
        {"name", n.name},
        {"rx_per_s", rate_per_second(n.rx, n.prev_rx, elapsed)},
        {"rx_total", n.rx},
        {"tx_per_s", rate_per_second(n.tx, n.prev_tx, elapsed)},
        {"tx_total", n.tx},
        {"virtual", is_virtual(n)},
    };
}

weft::Result<weft::Json> sample_system(SystemMonitorState& state) {
    auto held = state.lock();
    if (!held) return weft::fail(held.error());
    SystemMonitorData& data = **held;
    refresh_cpu(data.system);
    refresh_memory(data.system);
    // Taken right beside the network refresh, so the elapsed time matches the counters it divides.
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = elapsed_seconds(now - data.last_sample);
    data.last_sample = now;
    for (Network& n : data.networks) refresh_network(n);
    for (Disk& d : data.disks)
        if (d.total != 0) refresh_disk_free(d);

    const Memory& m = data.system.memory;
    weft::Json disks = weft::Json::array();
    for (const Disk& d : data.disks)
        disks.push_back({{"free", d.free}, {"fs", d.fs}, {"kind", disk_kind_debug(d.kind)}, {"mount", d.mount},
                         {"name", d.name}, {"removable", d.removable}, {"total", d.total}});
    weft::Json networks = weft::Json::array();
    for (const Network& n : data.networks) networks.push_back(sample_networks(n, elapsed));
    weft::Json temps = weft::Json::array();
    for (const Temperature& t : read_temperatures())
        temps.push_back({{"c", finite_or_null(t.celsius)},
                         {"critical", t.critical ? finite_or_null(*t.critical) : weft::Json(nullptr)},
                         {"label", t.label}});
    weft::Json load = weft::Json::array();
    for (double v : load_average()) load.push_back(finite_or_null(v));

    // The process count is that of the last process refresh, as none is done here.
    return weft::Json{
        {"cpu", cpu_json(data.system)},
        {"disks", std::move(disks)},
        {"load", std::move(load)},
        {"memory",
         {{"available", m.available}, {"swap_total", m.swap_total}, {"swap_used", m.swap_used}, {"total", m.total},
          {"used", m.total > m.available ? m.total - m.available : 0}}},
        {"networks", std::move(networks)},
        {"os", os_json()},
        {"processes", data.system.processes.size()},
        {"temps", std::move(temps)},
    };
}

void sysmon_snapshot_arm(weft::Request&& request) {
    weft::serve_on_lane(std::move(request), kLane, weft::state<SystemMonitorState>("state"), weft::app_handle,
                [](const std::shared_ptr<SystemMonitorState>& state, const weft::App& app) -> weft::Result<weft::Json> {
                    // Checked before the state is locked, so a refused call leaves the counters
                    // and last_sample untouched.
                    if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
                    return sample_system(*state);
                });
}

}  // namespace tavro::system_monitor
