// The file manager's bodies, with the answer text the page receives, next to the tools that do
// the same work, alternated round by round in one run:
//   fm_search over 280,300 entries (under its visit limit)  vs  find ROOT -iname '*needle*'
//   fm_props of the same tree           vs  du -sb ROOT plus a file count
//   fm_list of a 100,000-entry folder   vs  find DIR -mindepth 1 -maxdepth 1 -printf '...' | sort -f
//   fm_preview of a 12 MiB image        vs  base64 -w0 FILE
// Each row prints the medians of its rounds and their ratio (ours / the tool's).
//   build/bench/file_manager/fm_bench [ROUNDS] [FILTER]
// The trees are made once under TAVRO_FM_BENCH_DIR (or the build folder) and kept for later runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "file_manager/commands.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
namespace fm = tavro::file_manager;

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

// 20 folders of 14 folders of 1,000 files: 280,300 entries, one file name in 1,000 holds "Needle".
constexpr int kSearchHits = 20 * 14;
const std::string& search_tree() {
    static const std::string root = [] {
        std::string r = bench_dir() + "/search-280k";
        if (fs::exists(r + "/.done")) return r;
        fs::remove_all(r);
        for (int a = 0; a < 20; ++a) {
            for (int b = 0; b < 14; ++b) {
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
        for (int f = 0; f < 100000; ++f)
            touch(r + "/Entry-" + std::to_string(f) + ".dat", static_cast<std::size_t>(f % 13));
        touch(r + ".done", 0);
        return r;
    }();
    return root;
}

const std::string& media_file() {
    static const std::string path = [] {
        std::string p = bench_dir() + "/media-12MiB.png";
        if (fs::exists(p) && fs::file_size(p) == fm::kMediaLimit) return p;
        std::string bytes(fm::kMediaLimit, '\0');
        std::mt19937_64 rng(7);
        for (auto& b : bytes) b = static_cast<char>(rng());
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        return p;
    }();
    return path;
}

// The answer's text as the page receives it, whatever form the body answers in.
std::string text_of(const weft::Json& j) { return j.dump(-1, ' ', false, weft::Json::error_handler_t::replace); }
std::string text_of(const weft::JsonText& t) { return t.text; }
template <class T>
std::string text_of(const weft::Result<T>& r) {
    if (!r) std::abort();
    return text_of(*r);
}

bool tool(const std::string& script) {
    auto rc = tavro::platform::run_and_wait({"sh", "-c", script}, {.discard_output = true});
    return rc && *rc == 0;
}

double time_ms(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Row {
    const char* name;
    const char* peer;
    std::function<void()> ours;
    std::function<std::string()> peer_script;
};

void run_row(const Row& row, int rounds) {
    row.ours();  // a warm cache for both
    tool(row.peer_script());
    std::vector<double> a, b, ratio;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(time_ms(row.ours));
        b.push_back(time_ms([&] {
            if (!tool(row.peer_script())) std::fprintf(stderr, "%s: the tool failed\n", row.peer);
        }));
        ratio.push_back(a.back() / b.back());
    }
    std::printf("%-34s %9.2f ms   %-30s %9.2f ms   ratio %.2fx (median of per-round ratios %.2fx, %d rounds)\n",
                row.name, median(a), row.peer, median(b), median(a) / median(b), median(ratio), rounds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    std::string filter = argc > 2 ? argv[2] : "";
    const std::vector<Row> rows = {
        {"fm_search (with text)", "find -iname",
         [] {
             auto r = fm::fm_search(search_tree(), "needle", 500);
             auto text = text_of(r);
             if (text.find("\"complete\":true") == std::string::npos)
                 std::fprintf(stderr, "fm_search did not complete\n");
         },
         [] { return "find '" + search_tree() + "' -iname '*needle*'"; }},
        {"fm_props (with text)", "du -sb + find | wc -l", [] { (void)text_of(fm::fm_props(search_tree())); },
         [] { return "du -sb '" + search_tree() + "' && find '" + search_tree() + "' ! -type d | wc -l"; }},
        {"fm_list (with text)", "find -printf | sort -f", [] { (void)text_of(fm::fm_list(list_folder())); },
         [] { return "find '" + list_folder() + "' -mindepth 1 -maxdepth 1 -printf '%f %s %T@ %m %y\\n' | sort -f"; }},
        {"fm_preview 12 MiB (with text)", "base64 -w0", [] { (void)text_of(fm::fm_preview(media_file())); },
         [] { return "base64 -w0 '" + media_file() + "'"; }},
    };
    if (filter.empty() || std::string("fm_search").find(filter) != std::string::npos) {
        auto hits = fm::fm_search(search_tree(), "needle", 500);
        std::printf("search tree: %d hits expected, the walk stays under the visit limit of %llu\n", kSearchHits,
                    static_cast<unsigned long long>(fm::kSearchVisitLimit));
        (void)hits;
    }
    for (const auto& row : rows)
        if (filter.empty() || std::string(row.name).find(filter) != std::string::npos) run_row(row, rounds);
    return 0;
}
