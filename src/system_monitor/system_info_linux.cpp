// Processors, memory and load from /proc and /sys.
#include <charconv>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "system_monitor/linux_files.hpp"
#include "system_monitor/system_info.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

// One parsed line: the name is "cpu" for the aggregate or "cpu0", "cpu1" and so on, and the times
// are running totals since boot, meaningful as usage only when two readings are compared.
struct StatLine {
    std::string name;
    CpuTimes times;
};

// The "cpu" lines of /proc/stat: the aggregate first, then one per logical processor.
std::vector<StatLine> read_stat_cpus() {
    std::vector<StatLine> out;
    auto text = read_text_file("/proc/stat");
    if (!text) return out;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu", 0) != 0) continue;
        std::istringstream fields(line);
        StatLine entry;
        fields >> entry.name;
        std::uint64_t v = 0, idle = 0;
        // Stops after eight fields because the guest times that follow are already contained in
        // user and nice. A shorter line simply ends the loop early. For "cpu 100 0 50 800 50 0 0
        // 0" the total is 1000, idle 850 and busy 150.
        for (int i = 0; i < 8 && fields >> v; ++i) {  // user nice system idle iowait irq softirq steal
            entry.times.total += v;
            if (i == 3 || i == 4) idle += v;
        }
        entry.times.busy = entry.times.total - idle;
        out.push_back(std::move(entry));
    }
    return out;
}

// Percentage of the elapsed ticks that were busy: going from 150 of 1000 to 200 of 1200 gives 50 /
// 200, or 25. When no ticks have passed the answer is 0, which also avoids dividing by zero.
float usage_between(const CpuTimes& before, const CpuTimes& now) {
    if (now.total <= before.total) return 0;
    const auto busy = now.busy >= before.busy ? now.busy - before.busy : 0;
    return static_cast<float>(static_cast<double>(busy) / static_cast<double>(now.total - before.total) * 100.0);
}

struct CpuInfoEntry {
    std::string brand;
    std::uint64_t mhz = 0;
};

// /proc/cpuinfo by processor number: "model name" and "cpu MHz".
std::map<long, CpuInfoEntry> read_cpuinfo() {
    std::map<long, CpuInfoEntry> out;
    auto text = read_text_file("/proc/cpuinfo");
    if (!text) return out;
    long current = -1;
    for (std::string_view line : split_lines(*text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim_ws(line.substr(0, colon));
        const std::string_view value = trim_ws(line.substr(colon + 1));
        if (key == "processor") {
            // from_chars leaves its target alone on failure, so the reset makes an unreadable
            // number drop the lines that follow instead of crediting them to the previous
            // processor.
            current = -1;
            std::from_chars(value.data(), value.data() + value.size(), current);
        } else if (current >= 0 && key == "model name") {
            out[current].brand = lossy_utf8(value);
        } else if (current >= 0 && key == "cpu MHz") {
            double mhz = 0;
            std::from_chars(value.data(), value.data() + value.size(), mhz);
            // The fraction is cut off, so "2893.202" is kept as 2893.
            out[current].mhz = mhz > 0 ? static_cast<std::uint64_t>(mhz) : 0;
        }
    }
    return out;
}

long cpu_number(const std::string& name) {
    // Stays -1 for a name without a number; read_cpuinfo never stores that key, so the lookup
    // finds nothing. "cpu12" gives 12.
    long n = -1;
    if (name.size() > 3) std::from_chars(name.data() + 3, name.data() + name.size(), n);
    return n;
}

// Frequencies from cpufreq, else cpuinfo's MHz; brands from cpuinfo when asked.
void read_frequencies(SystemInfo& info, bool brands) {
    std::map<long, CpuInfoEntry> cpuinfo;
    bool cpuinfo_read = false;
    for (Cpu& cpu : info.cpus) {
        const long n = cpu_number(cpu.name);
        auto khz = read_number_file("/sys/devices/system/cpu/" + cpu.name + "/cpufreq/scaling_cur_freq");
        // The cheap path of an ordinary refresh: with a cpufreq figure and no brands wanted,
        // /proc/cpuinfo is not needed. The file is in kHz, so 2400000 becomes 2400.
        if (khz && *khz > 0 && !brands) {
            cpu.mhz = static_cast<std::uint64_t>(*khz) / 1000;
            continue;
        }
        // Parsed at most once per call, and only when some processor needs it.
        if (!cpuinfo_read) {
            cpuinfo = read_cpuinfo();
            cpuinfo_read = true;
        }
        auto found = cpuinfo.find(n);
        if (brands) cpu.brand = found != cpuinfo.end() ? found->second.brand : std::string();
        if (khz && *khz > 0)
            cpu.mhz = static_cast<std::uint64_t>(*khz) / 1000;
        else
            cpu.mhz = found != cpuinfo.end() ? found->second.mhz : 0;
    }
}

}  // namespace

void refresh_cpu(SystemInfo& info) {
    auto lines = read_stat_cpus();
    // An unreadable /proc/stat leaves the earlier figures and baselines in place.
    if (lines.empty()) return;
    info.global.usage = usage_between(info.global_times, lines[0].times);
    info.global_times = lines[0].times;
    // The first line is the aggregate, so processor i is found at lines[i + 1] below.
    const std::size_t logical = lines.size() - 1;
    const bool changed = info.cpus.size() != logical;
    // A different processor count discards the entries and their baselines. Comparing with zeroed
    // times makes the next usage an average since boot, and the new entries need their brands read
    // again.
    if (changed) {
        info.cpus.assign(logical, Cpu{});
        info.cpu_times.assign(logical, CpuTimes{});
    }
    for (std::size_t i = 0; i < logical; ++i) {
        Cpu& cpu = info.cpus[i];
        cpu.name = lines[i + 1].name;
        // The usage must be worked out before the next line replaces the baseline it compares
        // with.
        cpu.usage = usage_between(info.cpu_times[i], lines[i + 1].times);
        info.cpu_times[i] = lines[i + 1].times;
    }
    // Runs after the loop because the cpufreq paths are built from the names set there.
    read_frequencies(info, changed);
}

void refresh_memory(SystemInfo& info) {
    auto text = read_text_file("/proc/meminfo");
    if (!text) return;
    // The transparent comparator lets get look up a string_view without building a string.
    std::map<std::string, std::uint64_t, std::less<>> kb;
    for (std::string_view line : split_lines(*text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view value = trim_ws(line.substr(colon + 1));
        std::uint64_t v = 0;
        // Parsing stops at the first non-digit, so "16384 kB" yields 16384; get then turns it into
        // 16777216 bytes. A missing key reads as 0.
        std::from_chars(value.data(), value.data() + value.size(), v);
        kb.emplace(std::string(line.substr(0, colon)), v);
    }
    const auto get = [&](std::string_view key) -> std::uint64_t {
        auto it = kb.find(key);
        return it == kb.end() ? 0 : it->second * 1024;
    };
    info.memory.total = get("MemTotal");
    // Kernels before 3.14 have no estimate of their own.
    info.memory.available = kb.contains("MemAvailable") ? get("MemAvailable")
                                                        : get("MemFree") + get("Buffers") + get("Cached");
    info.memory.swap_total = get("SwapTotal");
    const auto swap_free = get("SwapFree");
    info.memory.swap_used = info.memory.swap_total > swap_free ? info.memory.swap_total - swap_free : 0;
}

SystemInfo load_system_info() {
    SystemInfo info;
    // The first pass only has zeroed baselines to compare with; the second measures processor
    // usage between the two passes.
    for (int pass = 0; pass < 2; ++pass) {
        refresh_cpu(info);
        refresh_memory(info);
        refresh_processes(info, ProcessDetail::Full);
    }
    return info;
}

std::optional<std::uint64_t> physical_core_count() {
    auto online = read_line_file("/sys/devices/system/cpu/online");
    if (!online) return std::nullopt;
    // Core ids can repeat between packages, so the pair identifies a core. Two hardware threads of
    // one core share a pair and are counted once.
    std::set<std::pair<std::int64_t, std::int64_t>> cores;
    // "0-3,5,7-8"
    std::istringstream ranges(*online);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        long first = -1, last = -1;
        const auto dash = range.find('-');
        std::from_chars(range.data(), range.data() + range.size(), first);
        if (dash != std::string::npos)
            std::from_chars(range.data() + dash + 1, range.data() + range.size(), last);
        else
            last = first;
        // A range that cannot be parsed or runs backwards gives up the whole count instead of
        // returning a partial one. A single number such as "5" is handled as the range 5 to 5.
        if (first < 0 || last < first) return std::nullopt;
        for (long n = first; n <= last; ++n) {
            const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
            auto package = read_number_file(base + "physical_package_id");
            auto core = read_number_file(base + "core_id");
            // One processor without topology also voids the result, since the cores found so far
            // would be too few.
            if (!package || !core) return std::nullopt;
            cores.emplace(*package, *core);
        }
    }
    if (cores.empty()) return std::nullopt;
    return cores.size();
}

std::array<double, 3> load_average() {
    std::array<double, 3> out{0, 0, 0};
    auto text = read_line_file("/proc/loadavg");
    if (!text) return out;
    std::string_view s = *text;
    auto fields = split_ws(s);
    if (fields.size() < 3) return out;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = 0;
        // One unreadable field zeroes all three averages, so figures already parsed are not mixed
        // with missing ones.
        if (std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), v).ec != std::errc{}) return {0, 0, 0};
        out[i] = v;
    }
    return out;
}

}  // namespace tavro::system_monitor
