// Ending a process on Linux: SIGKILL through a pidfd. The pidfd is opened first and the process
// behind it checked against the table's start time, so a process that took over the id after the
// table was read is never signalled.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "system_monitor/processes.hpp"

namespace tavro::system_monitor {

namespace {

// Through syscall(2): glibc's wrappers are newer than some of the systems this runs on.
int pidfd_open(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }
int pidfd_kill(int fd) { return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0u)); }

bool still_the_listed_one(const Process& p) {
    auto start = process_start_ticks(p.pid);
    return start && *start == p.start_ticks;
}

}  // namespace

bool end_process(const Process& p) {
    const int fd = pidfd_open(static_cast<pid_t>(p.pid));
    if (fd < 0) {
        if (errno != ENOSYS) return false;  // gone (ESRCH) or not ours to see
        // A kernel without pidfds: the narrow window between the check and the signal stays.
        return still_the_listed_one(p) && kill(static_cast<pid_t>(p.pid), SIGKILL) == 0;
    }
    bool ended = false;
    if (still_the_listed_one(p)) ended = pidfd_kill(fd) == 0;  // EPERM, ESRCH: not ended
    close(fd);
    return ended;
}

}  // namespace tavro::system_monitor
