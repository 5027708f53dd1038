#include "platform/proc_stat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

namespace tavro::platform {

namespace {

template <class T>
T number(std::string_view s) {
    T v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view line) {
    // The name sits in parentheses and may itself hold ")" or blanks: the fields follow the last one.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    // Fields 3 (state) to 24 (rss) of proc(5).
    std::array<std::string_view, 22> f;
    std::size_t count = 0;
    std::string_view rest = line.substr(close + 1);
    while (count < f.size()) {
        const auto start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = std::min(rest.find_first_of(" \t\n"), rest.size());
        f[count++] = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (count < f.size()) return std::nullopt;
    ProcStat s;
    s.name = std::string(line.substr(open + 1, close - open - 1));
    s.state = f[0][0];
    s.ppid = number<std::uint32_t>(f[1]);
    s.pgrp = number<pid_t>(f[2]);
    s.session = number<pid_t>(f[3]);
    s.utime = number<std::uint64_t>(f[11]);
    s.stime = number<std::uint64_t>(f[12]);
    s.start_ticks = number<std::uint64_t>(f[19]);
    s.vsize = number<std::uint64_t>(f[20]);
    s.rss_pages = number<std::uint64_t>(f[21]);
    return s;
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return parse_proc_stat(text);
}

}  // namespace tavro::platform
