// The file manager's walks next to GNU tools on the same trees:
//   fm_search over 300,000 entries   vs  find ROOT -iname '*QUERY*'
//   fm_props of the same tree        vs  du -sb ROOT plus a file count (find ROOT ! -type d | wc -l)
//   fm_list of a 100,000-entry folder vs  ls -f DIR
// The trees are made once under TAVRO_FM_BENCH_DIR (or the build folder) and kept for later runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "file_manager/commands.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;

std::string bench_dir() {
    const char* env = std::getenv("TAVRO_FM_BENCH_DIR");
    return env ? env : TAVRO_FM_BENCH_DIR;
}

void touch(const std::string& path, std::size_t bytes) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    if (bytes && ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
    close(fd);
}

// 20 folders of 15 folders of 1,000 files: 300,320 entries, one file name in 1,000 holds "Needle".
const std::string& search_tree() {
    static const std::string root = [] {
        std::string r = bench_dir() + "/search-300k";
        if (fs::exists(r + "/.done")) return r;
        fs::remove_all(r);
        for (int a = 0; a < 20; ++a) {
            for (int b = 0; b < 15; ++b) {
                std::string folder = r + "/top-" + std::to_string(a) + "/sub-" + std::to_string(b);
                fs::create_directories(folder);
                for (int f = 0; f < 1000; ++f) {
                    std::string name = f == 500 ? "report-Needle-" : "file-";
                    touch(folder + "/" + name + std::to_string(f) + ".txt", static_cast<std::size_t>(f % 7) * 100);
                }
            }
        }
        touch(r + "/.done", 0);
        return r;
    }();
    return root;
}

const std::string& list_folder() {
    static const std::string root = [] {
        std::string r = bench_dir() + "/list-100k";
        if (fs::exists(r + ".done")) return r;
        fs::remove_all(r);
        fs::create_directories(r);
        for (int f = 0; f < 100000; ++f) touch(r + "/Entry-" + std::to_string(f) + ".dat", 0);
        touch(r + ".done", 0);
        return r;
    }();
    return root;
}

void tool(benchmark::State& state, const std::string& script) {
    for (auto _ : state) {
        auto rc = tavro::platform::run_and_wait({"sh", "-c", script}, {.discard_output = true});
        if (!rc || *rc != 0) state.SkipWithError("the tool failed");
    }
}

void BM_fm_search(benchmark::State& state) {
    const auto& root = search_tree();
    for (auto _ : state) {
        auto r = tavro::file_manager::fm_search(root, "needle", 500);
        if (r["entries"].size() != 300) state.SkipWithError("unexpected hit count");
        benchmark::DoNotOptimize(r);
    }
}
void BM_find_iname(benchmark::State& state) { tool(state, "find '" + search_tree() + "' -iname '*needle*'"); }

void BM_fm_props(benchmark::State& state) {
    const auto& root = search_tree();
    for (auto _ : state) {
        auto r = tavro::file_manager::fm_props(root);
        benchmark::DoNotOptimize(r);
    }
}
void BM_du_sb_and_count(benchmark::State& state) {
    tool(state, "du -sb '" + search_tree() + "' && find '" + search_tree() + "' ! -type d | wc -l");
}

void BM_fm_list(benchmark::State& state) {
    const auto& root = list_folder();
    for (auto _ : state) {
        auto r = tavro::file_manager::fm_list(root);
        benchmark::DoNotOptimize(r);
    }
}
void BM_ls_f(benchmark::State& state) { tool(state, "ls -f '" + list_folder() + "'"); }

BENCHMARK(BM_fm_search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_find_iname)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fm_props)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_du_sb_and_count)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fm_list)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ls_f)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
