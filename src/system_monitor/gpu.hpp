// GPU samples: the slot the sampler publishes into, the sampler's passes and sysmon_gpus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "base/state_guard.hpp"
#include "system_monitor/system_monitor_state.hpp"

namespace tavro::system_monitor {

// The latest sample behind its own lock; a holder that failed leaves it broken for good.
struct GpuSnapshot : StateGuard<weft::Json> {
    explicit GpuSnapshot(weft::Json first) : StateGuard("broken", std::move(first)) {}
};

// Starts the sampler thread (2 MiB stack, detached) with the machine's total memory and answers
// the slot's first value; the system's error text when no thread can be made.
weft::Result<weft::Json> gpu_snapshot_init(std::uint64_t total_memory);

// The slot; fills it once (starting the sampler) when it is empty. Concurrent first callers
// wait for the one filling.
weft::Result<GpuSnapshot*> fill_gpu_snapshot(std::uint64_t total_memory);

// The slot's value under its lock, or the broken word. The slot must be filled.
weft::Result<StateGuard<weft::Json>::Held> lock_gpu_snapshot();

// Whether the slot is filled; never waits.
bool gpu_snapshot_filled();

// How many sampler threads this process started (one at most).
std::size_t gpu_samplers_started();

// The latest sample, or {"gpus": []} when the slot is broken.
weft::Result<weft::Json> sysmon_gpus(SystemMonitorState& state);

// The sampler's thread body; never returns.
void gpu_sampler(std::uint64_t total_memory);

// One cycle's passes: nvidia-smi's GPU list, its process monitor, then the counters.
void nvidia_pass(const std::string& output, weft::Json& gpus);
void nvidia_process_pass(const std::string& output, weft::Json& procs);
// This system's counter pass (gpu_drm_linux.cpp: the DRM driver's figures in sysfs).
void sample_gpus_and_processes(weft::Json& gpus, weft::Json& procs, std::uint64_t total_memory);

// One adapter the counters found: its engines' percent, its memory in use, and the controller
// that describes it ("Name", "DriverVersion", "DriverDate", "AdapterRAM", "PNPDeviceID").
struct GpuAdapter {
    std::string id;
    weft::Json engines = weft::Json::object();
    double dedicated_used = 0, shared_used = 0;
    weft::Json controller = weft::Json::object();
};
// Each adapter into the sample: an NVIDIA entry of the controller's name takes its engines and
// shared figures, any other adapter is appended (vendor "windows", the counters' kind).
void add_adapters(const std::vector<GpuAdapter>& adapters, weft::Json& gpus, std::uint64_t total_memory);

// The adapters of the DRM cards under `root` + /sys/class/drm that report their busy percent.
std::vector<GpuAdapter> drm_adapters(const std::string& root);

// The Windows form: GPU performance counters and video controllers in one PowerShell run.
void counters_by_powershell(weft::Json& gpus, weft::Json& procs, std::uint64_t total_memory);
// The counter pass over PowerShell's printed reply.
void counter_pass(const std::string& output, weft::Json& gpus, weft::Json& procs, std::uint64_t total_memory);

// A whole decimal floating-point text (inf and nan too) after trimming, or none.
std::optional<double> parse_f64_trimmed(std::string_view text);

// The key's value as a list: none or null gives [], an array its elements, anything else itself.
std::vector<weft::Json> json_list_field(const weft::Json& value, std::string_view key);

// A copy of the value, or none.
std::optional<weft::Json> json_value_cloned(const weft::Json* value);

}  // namespace tavro::system_monitor
