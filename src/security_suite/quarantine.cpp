#include "security_suite/quarantine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>

#include "security_suite/arms.hpp"

namespace tavro::security_suite {

namespace {

struct ReadFile {
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0;
};

// The whole content of a regular file; nothing for anything else (a FIFO would block, a device
// never ends) or when it cannot be read or held.
std::optional<ReadFile> read_regular(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<ReadFile> out;
    try {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            ReadFile file;
            file.mode = st.st_mode & 0777;  // no set-id bits on a copy in a shared folder
            file.bytes.reserve(static_cast<std::size_t>(st.st_size));
            std::uint8_t buf[65536];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                if (n == 0) {
                    out = std::move(file);
                    break;
                }
                file.bytes.insert(file.bytes.end(), buf, buf + n);
            }
        }
    } catch (const std::bad_alloc&) {
        out.reset();
    }
    ::close(fd);
    return out;
}

bool write_all(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The copy in the shared folder. Whatever stands at the copy's name (another user may have put a
// link there) is removed first, and the copy is only ever a file we create ourselves, so it never
// writes through a planted entry. Failures leave no copy and are not reported.
void place_copy(const std::filesystem::path& folder, const std::string& name, const ReadFile& file) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string target = (folder / name).string();
    ::unlink(target.c_str());
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = write_all(fd, file.bytes) && ::fchmod(fd, file.mode) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(target.c_str());
}

// A fresh file beside `target` that nobody else has opened.
int create_aside(const std::filesystem::path& target, std::string& aside) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        aside = (dir / ("." + target.filename().string() + ".restore-" + std::to_string(rd()))).string();
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the whole content to `path` or leaves the file there as it was: the content goes to a
// file beside it, which then replaces it. A link at `path` is followed, as writing to it would.
bool restore_file(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::filesystem::path target = path;
    if (target.filename().empty()) return false;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target = resolved;
    }
    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string aside;
    int fd = create_aside(target, aside);
    if (fd < 0) return false;
    bool ok = write_all(fd, data);
    if (ok && existed) {
        // The replaced file's mode and, where we may, its owner.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        [[maybe_unused]] int owner_kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(aside.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(aside.c_str());
    return ok;
}

}  // namespace

std::string quarantined_name(const std::string& path) {
    // The last component that is not "."; ".." or none means no name.
    std::size_t end = path.size();
    for (;;) {
        while (end > 0 && path[end - 1] == '/') --end;
        std::size_t start = path.rfind('/', end == 0 ? 0 : end - 1);
        start = start == std::string::npos || end == 0 ? 0 : start + 1;
        std::string_view part(path.data() + start, end - start);
        if (part == "." && start > 0) {
            end = start;
            continue;
        }
        if (part.empty() || part == "." || part == "..") return "file";
        return std::string(part);
    }
}

weft::Json quarantine_item_json(const std::string& name, const QuarantineItem& item) {
    return {{"name", name}, {"original", item.original}, {"size", item.data.size()}};
}

weft::Result<weft::Json> av_quarantine(SecurityData& data, const std::string& path,
                                       const std::filesystem::path& folder) {
    auto file = read_regular(path);
    if (!file) return weft::fail("cannot read file");
    std::string name = quarantined_name(path);
    const auto size = file->bytes.size();
    place_copy(folder, name, *file);
    data.quarantine[name] = QuarantineItem{path, std::move(file->bytes)};
    return weft::Json{{"original", path}, {"quarantined", name}, {"size", size}};
}

weft::Json av_quarantine_list(const SecurityData& data) {
    weft::Json items = weft::Json::array();
    for (const auto& [name, item] : data.quarantine) items.push_back(quarantine_item_json(name, item));
    return {{"items", std::move(items)}};
}

weft::Result<weft::Json> av_quarantine_restore(SecurityData& data, const std::string& name) {
    auto it = data.quarantine.find(name);
    if (it == data.quarantine.end()) return weft::fail("not quarantined");
    // The record is the only kept copy: it goes only once the content is back in place.
    if (!restore_file(it->second.original, it->second.data)) return weft::fail("cannot restore");
    std::string to = std::move(it->second.original);
    data.quarantine.erase(it);
    return weft::Json{{"restored", name}, {"to", to}};
}

weft::Result<weft::Json> av_quarantine_delete(SecurityData& data, const std::string& name) {
    if (data.quarantine.erase(name) == 0) return weft::fail("not quarantined");
    return weft::Json{{"deleted", name}};
}

void av_quarantine_arm(weft::Request&& req) {
    weft::serve(req, kState, weft::key<std::string>("path"), [&](const StatePtr& s, const std::string& path) {
        return gated_locked(req, *s, [&](SecurityData& d) {
            return av_quarantine(d, path, std::filesystem::path(kQuarantineDir));
        });
    });
}

void av_quarantine_list_arm(weft::Request&& req) {
    weft::serve(req, kState, [&](const StatePtr& s) {
        return gated_locked(req, *s, [](SecurityData& d) { return av_quarantine_list(d); });
    });
}

void av_quarantine_restore_arm(weft::Request&& req) {
    weft::serve(req, kState, weft::key<std::string>("name"), [&](const StatePtr& s, const std::string& name) {
        return gated_locked(req, *s, [&](SecurityData& d) { return av_quarantine_restore(d, name); });
    });
}

void av_quarantine_delete_arm(weft::Request&& req) {
    weft::serve(req, kState, weft::key<std::string>("name"), [&](const StatePtr& s, const std::string& name) {
        return gated_locked(req, *s, [&](SecurityData& d) { return av_quarantine_delete(d, name); });
    });
}

}  // namespace tavro::security_suite
