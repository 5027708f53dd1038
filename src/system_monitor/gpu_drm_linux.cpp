// The counter pass on Linux: the DRM driver's figures in sysfs (/sys/class/drm/card<N>/device),
// where the driver gives them: gpu_busy_percent, mem_info_vram_used and _total, mem_info_gtt_used
// (system memory the GPU holds). A card without a busy figure (nvidia's own driver, i915) is left
// to the other passes, as an adapter without counters is on Windows.
#include <dirent.h>

#include <algorithm>
#include <cmath>

#include "system_monitor/gpu.hpp"
#include "system_monitor/linux_files.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

// "card<N>"; "card0-DP-1" and the like are the card's connectors.
std::optional<std::uint32_t> card_number(std::string_view name) {
    if (name.size() <= 4 || name.substr(0, 4) != "card" || name[4] == '+') return std::nullopt;
    return parse_u32(name.substr(4));
}

std::optional<std::string> link_name(const std::string& path) {
    auto target = read_link(path);
    if (!target) return std::nullopt;
    const auto slash = target->rfind('/');
    const std::string name = slash == std::string::npos ? *target : target->substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return lossy_utf8(name);
}

double figure(const std::string& path) {
    auto v = read_number_file(path);
    return v && *v > 0 ? static_cast<double>(*v) : 0.0;
}

}  // namespace

std::vector<GpuAdapter> drm_adapters(const std::string& root) {
    const std::string drm = root + "/sys/class/drm";
    std::vector<std::pair<std::uint32_t, std::string>> cards;
    if (DIR* dir = opendir(drm.c_str())) {
        while (dirent* entry = readdir(dir))
            if (auto n = card_number(entry->d_name)) cards.emplace_back(*n, entry->d_name);
        closedir(dir);
    }
    std::sort(cards.begin(), cards.end());

    std::vector<GpuAdapter> out;
    for (const auto& [number, card] : cards) {
        const std::string device = drm + "/" + card + "/device";
        auto busy = read_number_file(device + "/gpu_busy_percent");
        if (!busy) continue;
        GpuAdapter a;
        a.id = card;
        a.engines["3D"] = std::clamp(static_cast<double>(*busy), 0.0, 100.0);
        a.dedicated_used = figure(device + "/mem_info_vram_used");
        a.shared_used = figure(device + "/mem_info_gtt_used");
        weft::Json& c = a.controller;
        if (auto product = read_line_file(device + "/product_name"); product && !trim_ws(*product).empty())
            c["Name"] = lossy_utf8(trim_ws(*product));
        auto driver = link_name(device + "/driver");
        c["DriverVersion"] = driver ? weft::Json(*driver) : weft::Json(nullptr);
        c["DriverDate"] = nullptr;
        c["AdapterRAM"] = figure(device + "/mem_info_vram_total");
        auto slot = link_name(device);
        c["PNPDeviceID"] = slot ? weft::Json(*slot) : weft::Json(nullptr);
        out.push_back(std::move(a));
    }
    return out;
}

void sample_gpus_and_processes(weft::Json& gpus, weft::Json& /*procs*/, std::uint64_t total_memory) {
    add_adapters(drm_adapters(""), gpus, total_memory);
}

}  // namespace tavro::system_monitor
