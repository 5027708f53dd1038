// The process table from /proc/<pid> (processes only, no threads).
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <set>
#include <vector>

#include "platform/proc_stat.hpp"
#include "system_monitor/linux_files.hpp"
#include "system_monitor/system_info.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

struct Clock {
    double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::uint64_t page_size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
};
const Clock& clock_facts() {
    static const Clock facts;
    return facts;
}

std::uint64_t boot_time() {
    auto text = read_text_file("/proc/stat");
    if (!text) return 0;
    for (std::string_view line : split_lines(*text)) {
        if (line.rfind("btime ", 0) != 0) continue;
        std::uint64_t v = 0;
        std::from_chars(line.data() + 6, line.data() + line.size(), v);
        return v;
    }
    return 0;
}

double uptime_seconds() {
    auto text = read_line_file("/proc/uptime");
    double v = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), v);
    return v;
}

std::uint64_t number(std::string_view s) {
    std::uint64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// What /proc/<pid>/stat says; false when the process is gone or the line is cut.
bool read_stat(std::uint32_t pid, Process& p) {
    auto stat = platform::read_proc_stat(static_cast<pid_t>(pid));
    if (!stat) return false;
    p.name = lossy_utf8(stat->name);
    p.status = status_from_letter(stat->state);
    p.parent = stat->ppid == 0 ? std::nullopt : std::optional<std::uint32_t>(stat->ppid);
    p.cpu_ticks = stat->utime + stat->stime;
    p.start_ticks = stat->start_ticks;
    p.virtual_memory = stat->vsize;
    p.memory = stat->rss_pages * clock_facts().page_size;
    return true;
}

void read_io(const std::string& dir, Process& p) {
    std::uint64_t read = 0, written = 0;
    if (auto text = read_text_file(dir + "/io")) {
        for (std::string_view line : split_lines(*text)) {
            if (line.rfind("read_bytes:", 0) == 0) read = number(trim_ws(line.substr(11)));
            if (line.rfind("write_bytes:", 0) == 0) written = number(trim_ws(line.substr(12)));
        }
    }
    p.prev_read_bytes = p.read_bytes;
    p.prev_written_bytes = p.written_bytes;
    p.read_bytes = read;
    p.written_bytes = written;
}

void read_exe(const std::string& dir, Process& p) {
    if (auto target = read_link(dir + "/exe")) p.exe = lossy_utf8(*target);
}

void read_cmdline(const std::string& dir, Process& p) {
    p.cmd.clear();
    auto text = read_text_file(dir + "/cmdline");
    if (!text) return;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto nul = rest.find('\0');
        p.cmd.push_back(lossy_utf8(rest.substr(0, nul)));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
}

void read_user(const std::string& dir, Process& p) {
    p.user_id.reset();
    auto text = read_text_file(dir + "/status");
    if (!text) return;
    for (std::string_view line : split_lines(*text)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        auto fields = split_ws(line.substr(4));
        if (!fields.empty()) p.user_id = parse_u32(fields[0]);  // the real uid
        return;
    }
}

std::vector<std::uint32_t> list_pids() {
    std::vector<std::uint32_t> out;
    DIR* dir = opendir("/proc");
    if (!dir) return out;
    while (dirent* entry = readdir(dir)) {
        if (auto pid = parse_u32(entry->d_name); pid && entry->d_name[0] != '+') out.push_back(*pid);
    }
    closedir(dir);
    return out;
}

}  // namespace

ProcessStatus status_from_letter(char letter) {
    switch (letter) {
        case 'R': return ProcessStatus::Run;
        case 'S': return ProcessStatus::Sleep;
        case 'D': return ProcessStatus::UninterruptibleDiskSleep;
        case 'Z': return ProcessStatus::Zombie;
        case 'T': return ProcessStatus::Stop;
        case 't': return ProcessStatus::Tracing;
        case 'X': case 'x': return ProcessStatus::Dead;
        case 'K': return ProcessStatus::WakeKill;
        case 'W': return ProcessStatus::Waking;
        case 'P': return ProcessStatus::Parked;
        case 'I': return ProcessStatus::Idle;
        default: return ProcessStatus::Unknown;
    }
}

void refresh_processes(SystemInfo& info, ProcessDetail detail) {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = info.processes_at ? std::chrono::duration<double>(now - *info.processes_at).count() : 0;
    info.processes_at = now;
    const auto boot = boot_time();
    const double uptime = uptime_seconds();
    const double hz = clock_facts().ticks_per_second;

    std::map<std::uint32_t, Process> table;
    for (std::uint32_t pid : list_pids()) {
        const std::string dir = "/proc/" + std::to_string(pid);
        Process fresh;
        fresh.pid = pid;
        if (!read_stat(pid, fresh)) continue;  // ended meanwhile
        // A pid seen before with the same start is the same process; a reused pid is a new one.
        auto old = info.processes.find(pid);
        const bool known = old != info.processes.end() && old->second.start_ticks == fresh.start_ticks;
        if (known) {
            Process& p = old->second;
            const auto ticks = fresh.cpu_ticks >= p.cpu_ticks ? fresh.cpu_ticks - p.cpu_ticks : 0;
            fresh.cpu = elapsed > 0 ? static_cast<float>(static_cast<double>(ticks) / hz / elapsed * 100.0) : 0.0f;
            // exec keeps the id and changes the name: the old path is then stale.
            if (p.name == fresh.name) fresh.exe = std::move(p.exe);
            fresh.cmd = std::move(p.cmd);
            fresh.user_id = p.user_id;
            fresh.read_bytes = p.read_bytes;
            fresh.written_bytes = p.written_bytes;
        }
        read_io(dir, fresh);
        if (!known) {  // counts from its first sight
            fresh.prev_read_bytes = fresh.read_bytes;
            fresh.prev_written_bytes = fresh.written_bytes;
        }
        if (!fresh.exe) read_exe(dir, fresh);
        if (detail == ProcessDetail::Full) {
            read_cmdline(dir, fresh);
            read_user(dir, fresh);
        }
        const double started = static_cast<double>(fresh.start_ticks) / hz;
        fresh.start_time = boot + static_cast<std::uint64_t>(started);
        fresh.run_time = uptime > started ? static_cast<std::uint64_t>(uptime - started) : 0;
        table.emplace(pid, std::move(fresh));
    }
    info.processes = std::move(table);
}

std::optional<std::uint64_t> process_start_ticks(std::uint32_t pid) {
    Process p;
    if (!read_stat(pid, p)) return std::nullopt;
    return p.start_ticks;
}

std::map<std::uint32_t, std::string> list_users(const std::map<std::uint32_t, Process>& processes) {
    std::set<std::uint32_t> uids;
    for (const auto& [pid, p] : processes)
        if (p.user_id) uids.insert(*p.user_id);
    std::map<std::uint32_t, std::string> out;
    std::vector<char> buf(16384);
    for (std::uint32_t uid : uids) {
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
            out.emplace(uid, lossy_utf8(found->pw_name));
    }
    return out;
}

}  // namespace tavro::system_monitor
