// Temperatures from hwmon (thermal zones only on machines without it) and the operating system's
// facts from uname, os-release and /proc/uptime.
#include <sys/utsname.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

#include "system_monitor/linux_files.hpp"
#include "system_monitor/system_info.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

std::optional<float> millidegrees(const std::string& path) {
    auto v = read_number_file(path);
    if (!v) return std::nullopt;
    return static_cast<float>(static_cast<double>(*v) / 1000.0);
}

std::vector<Temperature> hwmon_sensors() {
    std::vector<Temperature> out;
    for (const std::string& hw : folder_entries("/sys/class/hwmon")) {
        const std::string dir = "/sys/class/hwmon/" + hw + "/";
        const std::string chip = lossy_utf8(read_line_file(dir + "name").value_or(hw));
        for (const std::string& file : folder_entries(dir)) {
            // temp<N>_input
            if (file.rfind("temp", 0) != 0 || file.size() < 11 || file.substr(file.size() - 6) != "_input") continue;
            const std::string stem = file.substr(0, file.size() - 6);
            auto c = millidegrees(dir + file);
            if (!c) continue;
            auto label = read_line_file(dir + stem + "_label");
            out.push_back({chip + " " + lossy_utf8(label.value_or(stem)), *c, millidegrees(dir + stem + "_crit")});
        }
    }
    return out;
}

std::vector<Temperature> thermal_zones() {
    std::vector<Temperature> out;
    for (const std::string& zone : folder_entries("/sys/class/thermal")) {
        if (zone.rfind("thermal_zone", 0) != 0) continue;
        const std::string dir = "/sys/class/thermal/" + zone + "/";
        auto c = millidegrees(dir + "temp");
        if (!c) continue;
        std::optional<float> critical;
        for (int trip = 0;; ++trip) {
            auto type = read_line_file(dir + "trip_point_" + std::to_string(trip) + "_type");
            if (!type) break;
            if (*type == "critical") {
                critical = millidegrees(dir + "trip_point_" + std::to_string(trip) + "_temp");
                break;
            }
        }
        out.push_back({lossy_utf8(read_line_file(dir + "type").value_or(zone)), *c, critical});
    }
    return out;
}

// os-release values, their quotes and backslash escapes removed.
std::map<std::string, std::string> os_release() {
    std::map<std::string, std::string> out;
    auto text = read_text_file("/etc/os-release");
    if (!text) text = read_text_file("/usr/lib/os-release");
    if (!text) return out;
    for (std::string_view line : split_lines(*text)) {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || line.empty() || line[0] == '#') continue;
        std::string_view raw = trim_ws(line.substr(eq + 1));
        std::string value;
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value.push_back(raw[i]);
            }
        } else {
            value = raw;
        }
        out[std::string(trim_ws(line.substr(0, eq)))] = lossy_utf8(value);
    }
    return out;
}

}  // namespace

std::vector<Temperature> read_temperatures() {
    auto sensors = hwmon_sensors();
    if (!sensors.empty()) return sensors;
    return thermal_zones();
}

std::optional<std::string> arch_word(std::string_view machine) {
    if (machine == "x86_64") return "x86_64";
    if (machine == "aarch64" || machine == "arm64") return "arm64";
    if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' && machine.substr(2) == "86")
        return "x86";
    if (machine.rfind("arm", 0) == 0) return "arm";
    return std::nullopt;
}

OsFacts read_os() {
    OsFacts facts;
    utsname uts{};
    const bool named = uname(&uts) == 0;
    const std::string release = named ? lossy_utf8(uts.release) : std::string();
    if (named) {
        facts.kernel = release;
        facts.host = lossy_utf8(uts.nodename);
        facts.arch = arch_word(uts.machine);
    }
    auto os = os_release();
    if (auto it = os.find("PRETTY_NAME"); it != os.end()) facts.long_name = it->second;
    auto version = os.find("VERSION_ID");
    facts.version = (version != os.end() ? version->second : std::string()) + " (" + release + ")";

    double uptime = 0;
    if (auto text = read_line_file("/proc/uptime")) std::from_chars(text->data(), text->data() + text->size(), uptime);
    facts.uptime = uptime > 0 ? static_cast<std::uint64_t>(std::floor(uptime)) : 0;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto now = since_epoch.count() > 0 ? std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count() : 0;
    const auto now_s = static_cast<std::uint64_t>(now);
    facts.boot = now_s > facts.uptime ? now_s - facts.uptime : 0;
    return facts;
}

}  // namespace tavro::system_monitor
