// A process's priority on Linux: the class's nice value for every thread of the process (a nice
// value belongs to one thread, and a class is the whole process's).
#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>
#include <vector>

#include "system_monitor/processes.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

std::vector<std::uint32_t> threads_of(std::uint32_t pid) {
    std::vector<std::uint32_t> out;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!dir) return out;
    while (dirent* entry = readdir(dir))
        if (auto tid = parse_u32(entry->d_name); tid && *tid != pid) out.push_back(*tid);
    closedir(dir);
    return out;
}

}  // namespace

weft::Status set_priority(std::uint32_t pid, const std::string& level) {
    const int nice = class_nice(priority_class(level));
    // The main thread decides the answer: gone (ESRCH) or not permitted (EPERM, EACCES) alike.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice) != 0) return weft::fail(kPriorityRefused);
    // Threads that ended meanwhile are no failure.
    for (std::uint32_t tid : threads_of(pid)) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    return {};
}

}  // namespace tavro::system_monitor
