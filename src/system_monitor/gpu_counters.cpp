// The sampler's counter pass: GPU engine and adapter-memory counters and the video controllers,
// read in one PowerShell run. It lists the adapters nvidia-smi does not report and the per-process
// use of every adapter.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include <weft/json_text.hpp>

#include "system_monitor/gate.hpp"
#include "system_monitor/gpu.hpp"
#include "system_monitor/snapshot.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

// Errors are silenced so that a class the system lacks leaves its list empty instead of stopping
// the script. The @() wrappers keep a single result a list, and UTF-8 output keeps adapter names
// readable for the parser. The driver date is formatted here because ConvertTo-Json would write a
// date object in its own form.
const std::string kCounterScript =
    "$ErrorActionPreference='SilentlyContinue';[Console]::OutputEncoding=[Text.Encoding]::UTF8;"
    "$e=@(Get-CimInstance Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine | Select-Object "
    "Name,UtilizationPercentage);"
    "$m=@(Get-CimInstance Win32_PerfFormattedData_GPUPerformanceCounters_GPUAdapterMemory | Select-Object "
    "Name,DedicatedUsage,SharedUsage);"
    "$v=@(Get-CimInstance Win32_VideoController | Select-Object "
    "Name,DriverVersion,@{n='DriverDate';e={if($_.DriverDate){$_.DriverDate.ToString('yyyy-MM-dd')}}},"
    "AdapterRAM,PNPDeviceID);"
    "[pscustomobject]@{e=$e;m=$m;v=$v} | ConvertTo-Json -Depth 4 -Compress";

// The text after the first `marker`, up to the next `marker`, then up to the first `end` if any.
std::string cut(std::string_view name, std::string_view marker, std::string_view end) {
    // With marker "_luid_" and end "_phys", "pid_1234_luid_0x0_0xC2F1_phys_0_eng_3_engtype_3D"
    // gives "0x0_0xC2F1". A name without the marker gives the empty text, which counter_pass uses
    // to skip an engine.
    const auto at = name.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view rest = name.substr(at + marker.size());
    rest = rest.substr(0, rest.find(marker));
    if (!end.empty()) rest = rest.substr(0, rest.find(end));
    return std::string(rest);
}

// The type is the rest of the name after the tag, so "..._eng_3_engtype_VideoDecode" gives
// "VideoDecode". Engines without the tag are summed together under "Other".
std::string engine_type(std::string_view name) {
    if (name.find("engtype_") == std::string_view::npos) return "Other";
    return cut(name, "engtype_", {});
}

// The tag must open the name: "pid_1234_luid_..." gives 1234. An engine with no readable process
// number still counts for its adapter.
std::optional<std::uint32_t> process_of(std::string_view name) {
    if (name.rfind("pid_", 0) != 0) return std::nullopt;
    std::string_view rest = name.substr(4);
    return parse_u32(rest.substr(0, rest.find('_')));
}

// A missing key, a value that is not text and an element that is not an object all read as the
// empty text.
std::string text_field(const weft::Json& element, const char* key) {
    if (element.is_object())
        if (auto it = element.find(key); it != element.end() && it->is_string()) return it->get<std::string>();
    return {};
}

// With text_too, a number written as text counts as well, so "1048576" reads as 1048576;
// counter_pass asks for this on the memory figures. Whatever cannot be read is 0, which leaves a
// sum unchanged.
double number_field(const weft::Json& element, const char* key, bool text_too = false) {
    if (!element.is_object()) return 0;
    auto it = element.find(key);
    if (it == element.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (text_too && it->is_string()) return parse_f64_trimmed(it->get_ref<const std::string&>()).value_or(0);
    return 0;
}

// Keeps the value's own JSON type, and null marks a field the controller does not give.
weft::Json copy_or_null(const weft::Json& element, const char* key) {
    if (element.is_object())
        if (auto it = element.find(key); it != element.end()) return *it;
    return nullptr;
}

// The largest number among an engine object's values, at least 0.
double busiest(const weft::Json& engines) {
    // The engines' figures are compared, not added: 3D at 40 and VideoDecode at 15 give 40. Null
    // entries are passed over, and an empty object gives 0.
    double top = 0;
    for (const auto& v : engines)
        if (v.is_number() && !std::isnan(v.get<double>())) top = std::max(top, v.get<double>());
    return top;
}

}  // namespace

// Answers copies, so a caller may move elements out without changing the reply. A lone object
// becomes a list of one, which lets the loops treat one adapter like several.
std::vector<weft::Json> json_list_field(const weft::Json& value, std::string_view key) {
    if (!value.is_object()) return {};
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) return {};
    if (it->is_array()) return std::vector<weft::Json>(it->begin(), it->end());
    return {*it};
}

std::optional<weft::Json> json_value_cloned(const weft::Json* value) {
    if (!value) return std::nullopt;
    return *value;
}

void counters_by_powershell(weft::Json& gpus, weft::Json& procs, std::uint64_t total_memory) {
    counter_pass(run_hidden_capture("powershell", {"-NoProfile", "-NonInteractive", "-Command", kCounterScript}), gpus,
                 procs, total_memory);
}

// Engine entries are summed per adapter and per process, memory entries per adapter, and the
// controllers are then matched to the adapters that had engines. The order of adapter_order and of
// controllers must survive every step, because the match goes by position.
void counter_pass(const std::string& output, weft::Json& gpus, weft::Json& procs, std::uint64_t total_memory) {
    auto parsed = weft::parse_outside_json(trim_ws(output));
    // Output that does not parse becomes an empty object. The three lists are then empty, and gpus
    // and procs stay as the earlier passes left them.
    const weft::Json reply = parsed ? std::move(*parsed) : weft::Json::object();

    // Remembers the order in which adapters first appear, which the unordered maps below do not
    // keep.
    std::vector<std::string> adapter_order;
    std::unordered_map<std::string, weft::Json> adapter_engines;
    std::unordered_map<std::uint32_t, std::map<std::string, double>> process_engines;
    std::unordered_map<std::string, std::pair<double, double>> adapter_memory;

    for (const weft::Json& e : json_list_field(reply, "e")) {
        const std::string name = text_field(e, "Name");
        const double percent = number_field(e, "UtilizationPercentage");
        const std::string luid = cut(name, "_luid_", "_phys");
        // Without an adapter id the entry is dropped whole, so it does not reach the process sums
        // either.
        if (luid.empty()) continue;
        const std::string type = engine_type(name);
        if (std::find(adapter_order.begin(), adapter_order.end(), luid) == adapter_order.end())
            adapter_order.push_back(luid);
        weft::Json& engines = adapter_engines.try_emplace(luid, weft::Json::object()).first->second;
        // A type seen for the first time is created here as null and counts as 0.
        const weft::Json& current = engines[type];
        const double before = current.is_number() ? current.get<double>() : 0;
        // One type can have many entries, one for each process and engine, so they add up and are
        // capped: 70 and then 50 give 100, not 120.
        engines[type] = finite_or_null(std::fmin(100.0, before + percent));
        // Keyed by process and type but not by adapter, so 30 percent of 3D on one adapter and 40
        // on another make 70. The cap comes later, in the loop below.
        if (auto pid = process_of(name)) process_engines[*pid][type] += percent;
    }

    // A process is given the figure of its busiest type, not the total: 3D at 30 and VideoDecode
    // at 20 give 30.
    for (const auto& [pid, sums] : process_engines) {
        double value = 0;
        for (const auto& [type, sum] : sums)
            if (!std::isnan(sum)) value = std::max(value, sum);
        // Replaces a figure that nvidia_process_pass may have stored under the same process
        // number.
        procs[std::to_string(pid)] = finite_or_null(std::min(value, 100.0));
    }

    for (const weft::Json& m : json_list_field(reply, "m")) {
        // Memory names begin with "luid_", so the marker has no leading underscore here, yet the
        // key comes out the same as for the engines. Entries that differ only after "_phys" add
        // up. A name without an id lands under the empty key, which no listed adapter has.
        auto& pair = adapter_memory[cut(text_field(m, "Name"), "luid_", "_phys")];
        pair.first += number_field(m, "DedicatedUsage", true);
        pair.second += number_field(m, "SharedUsage", true);
    }

    std::vector<weft::Json> controllers;
    // The temporary list lives as long as the loop, so its elements can be moved out.
    for (weft::Json& v : json_list_field(reply, "v")) {
        // The software renderer is taken out before pairing; left in, it would shift the
        // controllers after it by one adapter.
        const bool basic = v.is_object() && v.contains("Name") && v["Name"].is_string() &&
                           v["Name"].get_ref<const std::string&>().find("Basic Render") != std::string::npos;
        if (!basic) controllers.push_back(std::move(v));
    }

    // Active adapters, paired with the controllers by position.
    std::vector<GpuAdapter> adapters;
    for (const std::string& luid : adapter_order) {
        auto engines = adapter_engines.find(luid);
        if (engines == adapter_engines.end() || engines->second.empty()) continue;
        // The position this adapter will have in the result, which is also the index of its
        // controller.
        const std::size_t i = adapters.size();
        GpuAdapter a;
        a.id = luid;
        a.engines = engines->second;
        if (auto memory = adapter_memory.find(luid); memory != adapter_memory.end())
            std::tie(a.dedicated_used, a.shared_used) = memory->second;
        // With more adapters than controllers, the surplus ones get an empty object, which
        // add_adapters shows as "GPU" with null driver fields.
        a.controller = json_value_cloned(i < controllers.size() ? &controllers[i] : nullptr).value_or(weft::Json::object());
        adapters.push_back(std::move(a));
    }
    add_adapters(adapters, gpus, total_memory);
}

void add_adapters(const std::vector<GpuAdapter>& adapters, weft::Json& gpus, std::uint64_t total_memory) {
    // Half of the machine's memory is given as the shared limit, so 16 GiB of memory gives 8 GiB.
    // It is the same for each adapter.
    const std::uint64_t shared_total = total_memory / 2;
    for (const GpuAdapter& a : adapters) {
        const weft::Json& controller = a.controller;
        // The name is also the key for the match with nvidia-smi's entries, so the two sources
        // must spell it alike for a merge.
        const weft::Json name_field = copy_or_null(controller, "Name");
        const std::string name = name_field.is_string() ? name_field.get<std::string>() : "GPU";

        const auto named = [&](const weft::Json& g) {
            return g.is_object() && g.contains("name") && g["name"].is_string() && g["name"].get_ref<const std::string&>() == name;
        };
        const bool nvidia = std::any_of(gpus.begin(), gpus.end(), [&](const weft::Json& g) {
            return named(g) && g.contains("vendor") && g["vendor"] == "nvidia";
        });
        if (nvidia) {
            weft::Json& entry = *std::find_if(gpus.begin(), gpus.end(), named);
            // Memory in use, temperature and overall percent stay as nvidia-smi gave them. The
            // shared figures are new to the entry, since nvidia_pass does not write them.
            entry["engines"] = a.engines;
            entry["shared_used"] = finite_or_null(a.shared_used);
            entry["shared_total"] = shared_total;
            continue;
        }
        // The temperature is null because a GpuAdapter carries none, and the overall percent is
        // that of the busiest engine. A controller without a numeric AdapterRAM gives a total of
        // 0.
        gpus.push_back({
            {"ded_total", finite_or_null(number_field(controller, "AdapterRAM"))},
            {"ded_used", finite_or_null(a.dedicated_used)},
            {"driver", copy_or_null(controller, "DriverVersion")},
            {"driver_date", copy_or_null(controller, "DriverDate")},
            {"engines", a.engines},
            {"id", a.id},
            {"location", copy_or_null(controller, "PNPDeviceID")},
            {"name", name},
            {"shared_total", shared_total},
            {"shared_used", finite_or_null(a.shared_used)},
            {"temp", nullptr},
            {"util", finite_or_null(busiest(a.engines))},
            {"vendor", "windows"},
        });
    }
}

}  // namespace tavro::system_monitor
