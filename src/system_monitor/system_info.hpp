// The system-information seam: processors, memory, processes, network interfaces, disks,
// temperatures and the operating system's facts. The Linux reader (the *_linux.cpp files) takes
// them from /proc and /sys.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro::system_monitor {

// One processor entry: the whole processor ("Total CPU") or one logical processor.
struct Cpu {
    std::string name;
    float usage = 0;        // percent
    std::uint64_t mhz = 0;  // 0 when unknown
    std::string brand;
};

enum class ProcessStatus {
    Idle, Run, Sleep, Stop, Zombie, Tracing, Dead,
    WakeKill, Waking, Parked, LockBlocked, UninterruptibleDiskSleep, Unknown,
};

// The library's status of a state letter of /proc/<pid>/stat.
ProcessStatus status_from_letter(char letter);

struct Process {
    std::uint32_t pid = 0;
    std::optional<std::uint32_t> parent;
    std::string name;                // as the kernel keeps it (cut at 15 bytes)
    std::optional<std::string> exe;  // UTF-8; none while unreadable
    std::vector<std::string> cmd;    // read only by the full refresh
    std::optional<std::uint32_t> user_id;  // the real uid; read only by the full refresh
    ProcessStatus status = ProcessStatus::Unknown;
    float cpu = 0;  // percent of one processor
    std::uint64_t memory = 0, virtual_memory = 0;
    std::uint64_t start_time = 0, run_time = 0;  // seconds since 1970, seconds
    std::uint64_t read_bytes = 0, written_bytes = 0, prev_read_bytes = 0, prev_written_bytes = 0;
    // Behind the figures: processor ticks and the start in ticks since boot (tells a reused pid).
    std::uint64_t cpu_ticks = 0, start_ticks = 0;
};

struct Memory {
    std::uint64_t total = 0, available = 0, swap_total = 0, swap_used = 0;
};

// What a processor refresh compares with: the counters of /proc/stat.
struct CpuTimes {
    std::uint64_t busy = 0, total = 0;
};

struct SystemInfo {
    Cpu global{"Total CPU"};
    std::vector<Cpu> cpus;  // one per logical processor
    Memory memory;
    std::map<std::uint32_t, Process> processes;

    CpuTimes global_times;
    std::vector<CpuTimes> cpu_times;
    std::optional<std::chrono::steady_clock::time_point> processes_at;
};

// How much a process refresh reads: the full one (setup) also reads users and command lines.
enum class ProcessDetail { Light, Full };

// Everything loaded, then refreshed once more (setup).
SystemInfo load_system_info();
void refresh_cpu(SystemInfo& info);
void refresh_memory(SystemInfo& info);
void refresh_processes(SystemInfo& info, ProcessDetail detail);

// The start of the process now behind `pid`, in ticks since boot; none when no process has it.
std::optional<std::uint64_t> process_start_ticks(std::uint32_t pid);

// User names by uid, for the given uids that have an account.
std::map<std::uint32_t, std::string> list_users(const std::map<std::uint32_t, Process>& processes);

// Physical cores: distinct (package, core) pairs; none when the topology cannot be read.
std::optional<std::uint64_t> physical_core_count();

// The 1-, 5- and 15-minute load averages; zeros without figures.
std::array<double, 3> load_average();

struct Network {
    std::string name;
    std::uint64_t rx = 0, tx = 0, prev_rx = 0, prev_tx = 0;
    bool under_virtual = false;  // a device of /sys/devices/virtual
};
std::vector<Network> list_networks();
// Takes new counters: the current become the previous. False (nothing changed) when unreadable.
bool refresh_network(Network& network);

struct DiskKind {
    enum class Type { Hdd, Ssd, Unknown } type = Type::Unknown;
    std::int64_t number = -1;  // for Unknown
};
struct Disk {
    std::string name, mount, fs;  // UTF-8
    std::string path;             // the mount point's own bytes
    DiskKind kind;
    std::uint64_t total = 0, free = 0;
    bool removable = false;
};
// The mounted file systems with a block device behind them, each device once; `root` is where
// /proc and /sys are read (a fixture's folder in tests; the mount points lie under it too).
std::vector<Disk> list_disks(const std::string& root = "");
// The free space; false (the figure kept) when unreadable.
bool refresh_disk_free(Disk& disk);

struct Temperature {
    std::string label;
    float celsius = 0;
    std::optional<float> critical;
};
std::vector<Temperature> read_temperatures();

struct OsFacts {
    std::optional<std::string> long_name, kernel, host, arch;
    std::string version;
    std::uint64_t uptime = 0, boot = 0;
};
OsFacts read_os();

// The architecture words of uname's machine names.
std::optional<std::string> arch_word(std::string_view machine);

}  // namespace tavro::system_monitor
