// The event loop's longest stall while av_scan walks a tree of 300,000 entries (600 folders of 500
// files; the count can be given as the first argument). A 1 ms timer on the loop records the
// largest gap between its runs:
//   idle        the loop alone, as long as the lane scan took
//   lane        av_scan through its arm (the scan's lane, off the loop), dispatched from the loop
//   on the loop the same scan's body served on the loop's own thread, as a sync arm does
// Each case runs three times, alternated; the figures are each run's gap and the scan's wall time.
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/panel.hpp"
#include "security_suite/arms.hpp"
#include "security_suite/scanning.hpp"
#include "security_suite/security_state.hpp"

namespace fs = std::filesystem;
namespace ss = tavro::security_suite;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double max_gap_ms = 0;
    double wall_ms = 0;
};

// Watches the loop: the timer's largest gap until `done` is set.
struct Watch {
    GMainLoop* loop = nullptr;
    Clock::time_point last = Clock::now();
    double max_gap_ms = 0;
    std::atomic<bool> done{false};
    Clock::time_point until{};  // for the idle case
};

gboolean tick(gpointer data) {
    auto* w = static_cast<Watch*>(data);
    const auto now = Clock::now();
    w->max_gap_ms = std::max(w->max_gap_ms, std::chrono::duration<double, std::milli>(now - w->last).count());
    w->last = now;
    if (w->done || (w->until != Clock::time_point{} && now >= w->until)) {
        g_main_loop_quit(w->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

weft::Request scan_request(const weft::App& app, const std::string& root, Watch* w) {
    return weft::Request{"av_scan", weft::Json{{"mode", "custom"}, {"path", root}}, {}, {}, app,
                         weft::Resolver([w](bool, std::string) { w->done = true; })};
}

// Runs the loop with the timer until the work started by `start` has answered.
template <class Start>
Run measure(Start start, Clock::time_point until = {}) {
    Watch w;
    w.loop = g_main_loop_new(nullptr, FALSE);
    w.until = until;
    struct Ctx {
        Watch* w;
        Start* start;
    } ctx{&w, &start};
    g_timeout_add(1, tick, &w);
    g_idle_add(
        [](gpointer p) -> gboolean {
            auto* c = static_cast<Ctx*>(p);
            c->w->last = Clock::now();
            (*c->start)(c->w);
            return G_SOURCE_REMOVE;
        },
        &ctx);
    const auto t0 = Clock::now();
    g_main_loop_run(w.loop);
    Run r;
    r.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.max_gap_ms = w.max_gap_ms;
    g_main_loop_unref(w.loop);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long entries = argc > 1 ? std::atol(argv[1]) : 300000;
    const long per_folder = 500;
    char tmpl[] = "/tmp/tavro-scan-bench-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    for (long i = 0; i < entries; ++i) {
        const fs::path folder = root / ("d" + std::to_string(i / per_folder));
        if (i % per_folder == 0) fs::create_directory(folder);
        std::ofstream(folder / ("f" + std::to_string(i % per_folder))) << "clean content";
    }

    auto app = weft::make_headless_app(weft::Context{});
    tavro::manage_panel(app, std::make_shared<const tavro::Panel>(
                                 *tavro::Panel::parse("https://panel.tavro.test/app/security-suite")));
    app.manage(std::make_shared<tavro::SecurityState>());
    const std::string path = root.string();

    // The scan warms the page cache once, so every measured run reads the same cached tree.
    std::uint64_t count = 0;
    weft::Json found = weft::Json::array();
    ss::security_scan_walk(path, count, found);
    std::printf("tree: %s, %llu files\n", path.c_str(), static_cast<unsigned long long>(count));
    std::printf("%-12s %14s %12s\n", "case", "max gap (ms)", "wall (ms)");

    for (int round = 0; round < 3; ++round) {
        Run lane = measure([&](Watch* w) { ss::av_scan_arm(scan_request(app, path, w)); });
        Run idle = measure([](Watch*) {}, Clock::now() + std::chrono::milliseconds(static_cast<long>(lane.wall_ms)));
        Run loop = measure([&](Watch* w) {
            // What a sync arm does: read the fields, run the body and answer, all on this thread.
            auto req = scan_request(app, path, w);
            weft::serve(req, weft::key<std::string>("mode"), weft::opt<std::string>("path"),
                        [](const std::string& mode, const std::optional<std::string>& p) { return ss::av_scan(mode, p); });
        });
        std::printf("%-12s %14.1f %12.0f\n", "idle", idle.max_gap_ms, idle.wall_ms);
        std::printf("%-12s %14.1f %12.0f\n", "lane", lane.max_gap_ms, lane.wall_ms);
        std::printf("%-12s %14.1f %12.0f\n", "on the loop", loop.max_gap_ms, loop.wall_ms);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
