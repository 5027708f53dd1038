// The slot of the latest GPU sample, its one sampler thread and sysmon_gpus.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/process.hpp"
#include "system_monitor/arms.hpp"
#include "system_monitor/gate.hpp"
#include "system_monitor/gpu.hpp"

namespace tavro::system_monitor {

namespace {

// Readers load the pointer without a lock. Since the object is not freed, a pointer once read
// stays valid, also for the sampler, which runs until the process ends.
std::atomic<GpuSnapshot*> g_slot{nullptr};  // filled once, never freed
// Held only while filling, so that two first callers cannot both start a sampler.
std::mutex g_filling;
std::atomic<std::size_t> g_started{0};

// Takes over the heap copy made by gpu_snapshot_init and frees it before the endless loop begins.
void* sampler_main(void* arg) {
    const auto total_memory = *static_cast<std::uint64_t*>(arg);
    delete static_cast<std::uint64_t*>(arg);
    gpu_sampler(total_memory);
    return nullptr;
}

std::uint64_t seconds_since_epoch() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before the epoch gives 0; a negative count would turn into a huge unsigned one.
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// One sample: the NVIDIA passes, then the counters; finished at "t".
weft::Json gpu_cycle(std::uint64_t total_memory) {
    weft::Json gpus = weft::Json::array();
    weft::Json procs = weft::Json::object();
    // The NVIDIA entries must be in the list before the counter pass, because add_adapters looks
    // for them by name and would otherwise append the same card as a second adapter. If nvidia-smi
    // cannot start, its text is empty and no entry is added.
    nvidia_pass(run_hidden_capture("nvidia-smi", {"--query-gpu=index,name,utilization.gpu,memory.used,memory.total,"
                                                  "temperature.gpu,driver_version,pci.bus_id,utilization.encoder,"
                                                  "utilization.decoder",
                                                  "--format=csv,noheader,nounits"}),
                gpus);
    // The process monitor is a second program run, spared when no NVIDIA GPU was listed.
    if (!gpus.empty()) nvidia_process_pass(run_hidden_capture("nvidia-smi", {"pmon", "-c", "1", "-s", "u"}), procs);
    sample_gpus_and_processes(gpus, procs, total_memory);
    return {{"gpus", std::move(gpus)}, {"procs", std::move(procs)}, {"t", seconds_since_epoch()}};
}

}  // namespace

weft::Result<weft::Json> gpu_snapshot_init(std::uint64_t total_memory) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
    // Nobody joins the sampler, so it is detached from the start.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // On the heap because the new thread may read it after this function has returned.
    auto* arg = new std::uint64_t(total_memory);
    const int rc = pthread_create(&thread, &attr, sampler_main, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // The thread did not start, so the copy still belongs to this function.
        delete arg;
        // pthread_create returns its error code and does not set errno.
        return weft::fail(platform::os_error_text(rc));
    }
    g_started.fetch_add(1);
    // An empty sample to show until the first cycle is done; it has no "t" yet.
    return weft::Json{{"gpus", weft::Json::array()}, {"procs", weft::Json::object()}};
}

weft::Result<GpuSnapshot*> fill_gpu_snapshot(std::uint64_t total_memory) {
    if (GpuSnapshot* slot = g_slot.load(std::memory_order_acquire)) return slot;
    std::lock_guard filling(g_filling);
    // Checked again under the lock: a caller that waited here finds the slot filled by the one
    // before it.
    if (GpuSnapshot* slot = g_slot.load(std::memory_order_acquire)) return slot;
    auto first = gpu_snapshot_init(total_memory);
    if (!first) return weft::fail(std::move(first).error());  // the next call tries again
    auto* slot = new GpuSnapshot(std::move(*first));
    // The release pairs with the acquire loads, so whoever sees the pointer also sees the finished
    // object behind it.
    g_slot.store(slot, std::memory_order_release);
    return slot;
}

weft::Result<StateGuard<weft::Json>::Held> lock_gpu_snapshot() { return g_slot.load(std::memory_order_acquire)->lock(); }

bool gpu_snapshot_filled() { return g_slot.load(std::memory_order_acquire) != nullptr; }

std::size_t gpu_samplers_started() { return g_started.load(); }

weft::Result<weft::Json> sysmon_gpus(SystemMonitorState& state) {
    std::uint64_t total_memory = 0;
    {
        // The state's lock is let go at the end of this block, so it is not held while a thread is
        // started or another caller's filling is awaited.
        auto held = state.lock();
        if (held) total_memory = (*held)->system.memory.total;  // a broken state counts as 0
    }
    // The total reaches the sampler only from the call that fills the slot; on later calls it is
    // not used.
    auto filled = fill_gpu_snapshot(total_memory);
    if (!filled) return weft::fail(std::move(filled).error());
    auto held = lock_gpu_snapshot();
    if (!held) return weft::Json{{"gpus", weft::Json::array()}};
    // The sample is copied while the lock is held, so the sampler can replace it as soon as this
    // returns.
    return weft::Json(**held);
}

void gpu_sampler(std::uint64_t total_memory) {
    for (;;) {
        try {
            // The sample is built before the lock is taken, so callers wait for a short move and
            // not for the outside programs.
            weft::Json sample = gpu_cycle(total_memory);
            // The thread starts before fill_gpu_snapshot stores the slot, and lock_gpu_snapshot
            // would then follow a null pointer. A sample finished that early is dropped.
            if (gpu_snapshot_filled()) {
                if (auto held = lock_gpu_snapshot()) **held = std::move(sample);
            }
        } catch (const std::exception&) {
            // A cycle that failed publishes nothing; the next one starts afresh.
        }
        // The pause follows the work, so samples are 2.5 seconds plus one cycle's duration apart.
        std::this_thread::sleep_for(std::chrono::seconds(2) + std::chrono::nanoseconds(500'000'000));
    }
}

void sysmon_gpus_arm(weft::Request&& request) {
    // On the lane: it takes the state's lock, which a lane body may hold for a while.
    weft::serve_on_lane(std::move(request), kLane, weft::state<SystemMonitorState>("state"), weft::app_handle,
                [](const std::shared_ptr<SystemMonitorState>& state, const weft::App& app) -> weft::Result<weft::Json> {
                    // Checked first, so a refused app does not start the sampler.
                    if (auto g = require_system_monitor_app(app); !g) return weft::fail(g.error());
                    return sysmon_gpus(*state);
                });
}

}  // namespace tavro::system_monitor
