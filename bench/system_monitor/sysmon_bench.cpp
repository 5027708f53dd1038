// The system monitor's two polled bodies next to the tools that show the same figures, with 1,000
// more processes running (sleep children of this program, ended and reaped before it exits):
//   sample_system (sysmon_snapshot)  vs  top -bn1
//   sysmon_processes                 vs  ps -eo pid,ppid,rss,vsz,pcpu,comm,args
// Time is wall time of one call. "cpu_ms" is its CPU time, user + system ("user_ms", "sys_ms"):
// this process's own for the bodies, the whole finished child's for the tools (start-up included).
// Each row is repeated and reported as mean, median and spread.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "system_monitor/processes.hpp"
#include "system_monitor/snapshot.hpp"
#include "system_monitor/system_monitor_state.hpp"

namespace sm = tavro::system_monitor;

namespace {

constexpr int kSleepers = 1000;
constexpr int kRepetitions = 10;

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// Children that sleep until they are killed; each dies with this program's main thread too, so a
// crashed run leaves none behind.
class Sleepers {
public:
    bool start(int count) {
        const pid_t self = getpid();
        for (int i = 0; i < count; ++i) {
            int ready[2];  // closed by the child's exec: the child is a "sleep" before the next starts
            if (pipe2(ready, O_CLOEXEC) != 0) return false;
            const pid_t pid = fork();
            if (pid < 0) {
                close(ready[0]);
                close(ready[1]);
                return false;
            }
            if (pid == 0) {
                close(ready[0]);
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != self) _exit(1);
                const int fd = open("/dev/null", O_RDWR);
                if (fd >= 0) {
                    dup2(fd, 0);
                    dup2(fd, 1);
                    dup2(fd, 2);
                }
                execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
                const int err = errno;
                (void)!write(ready[1], &err, sizeof err);
                _exit(127);
            }
            close(ready[1]);
            pids_.push_back(pid);
            int err = 0;
            ssize_t got;
            do got = read(ready[0], &err, sizeof err);
            while (got < 0 && errno == EINTR);
            close(ready[0]);
            if (got != 0) return false;
        }
        return true;
    }
    ~Sleepers() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }

private:
    std::vector<pid_t> pids_;
};

std::shared_ptr<tavro::SystemMonitorState>& state() {
    static std::shared_ptr<tavro::SystemMonitorState> s;
    return s;
}

// The CPU time of `call`, and the counters of the row.
template <class F>
void run_body(benchmark::State& st, F call) {
    double user = 0, sys = 0;
    for (auto _ : st) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        if (!call()) {
            st.SkipWithError("the body failed");
            return;
        }
        getrusage(RUSAGE_SELF, &after);
        user += ms(after.ru_utime) - ms(before.ru_utime);
        sys += ms(after.ru_stime) - ms(before.ru_stime);
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    st.counters["user_ms"] = benchmark::Counter(user, avg);
    st.counters["sys_ms"] = benchmark::Counter(sys, avg);
    st.counters["cpu_ms"] = benchmark::Counter(user + sys, avg);
}

void BM_sysmon_snapshot(benchmark::State& st) {
    run_body(st, [] {
        auto r = sm::sample_system(*state());
        benchmark::DoNotOptimize(r);
        return r.has_value() && (*r)["processes"].get<std::size_t>() >= kSleepers;
    });
}

void BM_sysmon_processes(benchmark::State& st) {
    run_body(st, [] {
        auto r = sm::sysmon_processes(*state());
        benchmark::DoNotOptimize(r);
        return r.has_value() && (*r)["processes"].size() >= kSleepers;
    });
}

// Runs argv with its output read through a pipe, as a caller of the tool would; answers the
// child's own resource use, or nothing when it failed or printed fewer lines than `min_lines`.
bool run_tool(const std::vector<std::string>& argv, std::size_t min_lines, rusage& used) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::size_t lines = 0;
    char buf[65536];
    for (;;) {
        const ssize_t got = read(out[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) lines += buf[i] == '\n';
    }
    close(out[0]);
    int status = 0;
    while (wait4(pid, &status, 0, &used) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && lines >= min_lines;
}

void run_tool_rows(benchmark::State& st, const std::vector<std::string>& argv) {
    double user = 0, sys = 0;
    for (auto _ : st) {
        rusage used{};
        if (!run_tool(argv, kSleepers, used)) {
            st.SkipWithError("the tool failed or listed too few processes");
            return;
        }
        user += ms(used.ru_utime);
        sys += ms(used.ru_stime);
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    st.counters["user_ms"] = benchmark::Counter(user, avg);
    st.counters["sys_ms"] = benchmark::Counter(sys, avg);
    st.counters["cpu_ms"] = benchmark::Counter(user + sys, avg);
}

void BM_top_bn1(benchmark::State& st) { run_tool_rows(st, {"top", "-bn1"}); }
void BM_ps_eo(benchmark::State& st) { run_tool_rows(st, {"ps", "-eo", "pid,ppid,rss,vsz,pcpu,comm,args"}); }

#define SYSMON_ROW(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly()

SYSMON_ROW(BM_sysmon_snapshot);
SYSMON_ROW(BM_top_bn1);
SYSMON_ROW(BM_sysmon_processes);
SYSMON_ROW(BM_ps_eo);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int code = 0;
    {
        Sleepers sleepers;
        if (!sleepers.start(kSleepers)) {
            std::fprintf(stderr, "could not start %d sleep processes\n", kSleepers);
            code = 1;
        } else {
            // Made as setup makes it, the sleepers already running.
            state() = tavro::make_system_monitor_state();
            benchmark::AddCustomContext("extra_processes", std::to_string(kSleepers));
            benchmark::RunSpecifiedBenchmarks();
            state().reset();
        }
    }
    benchmark::Shutdown();
    return code;
}
