// A process as /proc/PID/stat tells it: the one reading of that line for every group.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::platform {

struct ProcStat {
    std::string name;  // the bytes between the parentheses, as they are
    char state = '?';
    std::uint32_t ppid = 0;
    pid_t pgrp = 0;
    pid_t session = 0;
    std::uint64_t utime = 0;  // clock ticks
    std::uint64_t stime = 0;
    std::uint64_t start_ticks = 0;  // clock ticks after boot
    std::uint64_t vsize = 0;        // bytes
    std::uint64_t rss_pages = 0;
};

// The fields of one stat line; none when the line is cut short.
std::optional<ProcStat> parse_proc_stat(std::string_view line);

// /proc/<pid>/stat read and parsed; none when the process is gone or the line is cut short.
std::optional<ProcStat> read_proc_stat(pid_t pid);

}  // namespace tavro::platform
