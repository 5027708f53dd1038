#include "security_suite/scanning.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "security_suite/arms.hpp"
#include "security_suite/text.hpp"

namespace tavro::security_suite {

namespace {

// The 68 bytes of the standard test file.
constexpr std::string_view kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
static_assert(kEicar.size() == 68);

constexpr std::size_t kChunk = 64 * 1024;

bool is_folder(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

// The names in a folder, in the system's listing order, "." and ".." left out; nothing when the
// folder cannot be opened.
std::optional<std::vector<std::string>> list_names(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

weft::Json finding(const std::string& path) {
    return {{"path", lossy_utf8(path)}, {"signature", kSignatureName}};
}

}  // namespace

std::string join_entry(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::optional<std::string_view> eicar_check(const std::string& path) {
    // Only regular files are read: a FIFO would block, a device never ends. Anything else is not
    // even opened, and the open cannot block should the entry change in between.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The last 67 bytes of each chunk stay in front of the next, so a string across the edge is found.
    std::vector<char> buf(kEicar.size() - 1 + kChunk);
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        ssize_t n = ::read(fd, buf.data() + kept, kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end, or a failed read: what was read so far decides
        std::size_t len = kept + static_cast<std::size_t>(n);
        if (::memmem(buf.data(), len, kEicar.data(), kEicar.size())) {
            found = true;
            break;
        }
        kept = std::min(len, kEicar.size() - 1);
        std::memmove(buf.data(), buf.data() + len - kept, kept);
    }
    ::close(fd);
    if (found) return kSignatureName;
    return std::nullopt;
}

void security_scan_walk(const std::string& path, std::uint64_t& count, weft::Json& findings) {
    // A stack of its own (no recursion, so depth costs no call stack), and each folder remembered
    // by device and inode, so a cycle of links ends while every file is still examined once.
    struct Frame {
        std::string folder;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    std::set<std::pair<dev_t, ino_t>> seen;

    auto visit = [&](const std::string& p) {
        struct stat st;
        if (is_folder(p, &st)) {
            if (!seen.insert({st.st_dev, st.st_ino}).second) return;
            if (auto names = list_names(p)) stack.push_back({p, std::move(*names), 0});
            return;
        }
        ++count;
        if (eicar_check(p)) findings.push_back(finding(p));
    };

    visit(path);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.names.size()) {
            stack.pop_back();
            continue;
        }
        std::string entry = join_entry(top.folder, top.names[top.next++]);
        visit(entry);  // may push, so `top` is not used after this
    }
}

weft::Result<weft::Json> av_scan(const std::string& mode, const std::optional<std::string>& path) {
    std::string root;
    if (mode == "full" || mode == "quick") {
        const char* home = std::getenv("HOME");
        root = home && is_utf8(home) ? home : ".";
    } else if (mode == "custom") {
        root = path.value_or(".");
    } else {
        return weft::fail("unknown scan mode");
    }
    std::uint64_t scanned = 0;
    weft::Json files = weft::Json::array();
    security_scan_walk(root, scanned, files);
    const auto infected = files.size();
    return weft::Json{{"files", std::move(files)}, {"infected", infected}, {"mode", mode}, {"root", root},
                      {"scanned", scanned}};
}

weft::Json usb_scan(const std::string& path) {
    std::uint64_t scanned = 0;
    weft::Json infected = weft::Json::array();
    struct stat st;
    if (is_folder(path, &st)) {
        if (auto names = list_names(path)) {
            for (const auto& name : *names) {
                std::string entry = join_entry(path, name);
                ++scanned;
                if (eicar_check(entry)) infected.push_back(finding(entry));
            }
        }
    }
    return {{"infected", std::move(infected)}, {"path", path}, {"scanned", scanned}};
}

weft::Json download_check(const std::string& path) {
    if (eicar_check(path)) return {{"infected", true}, {"path", path}, {"signature", kSignatureName}};
    return {{"infected", false}, {"path", path}, {"signature", nullptr}};
}

// av_scan never takes the lock: it reads no state and must not hold up the others.
void av_scan_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kScanLane, weft::app_handle, kState, weft::key<std::string>("mode"),
                        os_opt("path"),
                        [](const weft::App& app, const StatePtr&, const std::string& mode,
                           const std::optional<std::string>& path) -> weft::Result<weft::Json> {
                            if (auto g = require_security_suite_app(app); !g) return weft::fail(std::move(g).error());
                            return av_scan(mode, path);
                        });
}

void usb_scan_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, os_key("path"),
                        [](const weft::App& app, const StatePtr& s, const std::string& path) {
                            return gated_locked(app, *s, [&](SecurityData&) { return usb_scan(path); });
                        });
}

void download_check_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, os_key("path"),
                        [](const weft::App& app, const StatePtr& s, const std::string& path) {
                            return gated_locked(app, *s, [&](SecurityData&) { return download_check(path); });
                        });
}

}  // namespace tavro::security_suite
