#include "security_suite/quarantine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>

#include "platform/process.hpp"

#include "security_suite/arms.hpp"

namespace tavro::security_suite {

namespace {

// The whole content of a regular file; nothing for anything else (a FIFO would block, a device
// never ends) or when it cannot be read or held.
std::optional<std::vector<std::uint8_t>> read_regular(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> out;
    try {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            std::vector<std::uint8_t> bytes;
            bytes.reserve(static_cast<std::size_t>(st.st_size));
            std::uint8_t buf[65536];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                if (n == 0) {
                    out = std::move(bytes);
                    break;
                }
                bytes.insert(bytes.end(), buf, buf + n);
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

// The quarantine folder, opened folder by folder from the root without following a link, the
// missing ones made 0700. A link on the way, or a folder of another user (root may own those
// above), refuses the copy: a planted path must not make us delete or write someone's file. A
// folder that cannot be made or opened otherwise (no rights, a file in its place) only means no
// copy, as a missing quarantine folder always did.
struct Folder {
    int fd = -1;                    // the quarantine folder, or -1 when there is none
    std::optional<int> refused;     // the error that refuses the command
};

Folder open_folder(const std::filesystem::path& path) {
    Folder out;
    int fd = ::open(path.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    const uid_t me = ::geteuid();
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path())
        if (!part.empty() && part != ".") parts.push_back(part.string());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        const bool last = i + 1 == parts.size();
        if (parts[i] == "..") {
            out.refused = EINVAL;
            break;
        }
        int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, name, 0700) == 0 || errno == EEXIST)
                next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            struct stat lst;
            if ((errno == ENOTDIR || errno == ELOOP) && ::fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(lst.st_mode))
                out.refused = ELOOP;
            break;
        }
        ::close(fd);
        fd = next;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !(st.st_uid == me || (!last && st.st_uid == 0))) {
            out.refused = EPERM;
            break;
        }
        if (last) {
            out.fd = fd;
            return out;
        }
    }
    ::close(fd);
    return out;
}

// The copy, made inside the open folder. Whatever stands at the copy's name is removed first, and
// the copy is only ever a file we create ourselves, readable by us alone. Failures leave no copy.
void place_copy(int folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    ::unlinkat(folder, name.c_str(), 0);
    int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = write_all(fd, bytes) && ::fchmod(fd, 0600) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlinkat(folder, name.c_str(), 0);
}

// A fresh file beside `target` that nobody else has opened. The name has a fixed short length, so
// it fits wherever the target's own name does.
int create_aside(const std::filesystem::path& target, std::string& aside) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".tavro-restore-%08x", static_cast<unsigned>(rd()));
        aside = (dir / name).string();
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Where no file can be made beside the target (a folder we may not write), the content goes into
// the file itself: it then holds the whole content, or the record keeps it for another try.
bool write_in_place(const std::string& target, const std::vector<std::uint8_t>& data) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0 && write_all(fd, data);
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Writes the whole content to `path`: to a file beside it, which then replaces it, so the old
// file stays whole should the write fail; in place when nothing can be made beside it. A link at
// `path` is followed, as writing to it would.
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
    if (fd < 0) return existed && write_in_place(target.string(), data);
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
    const auto size = file->size();
    Folder place = open_folder(folder);
    if (place.refused) return weft::fail(platform::os_error_text(*place.refused));
    if (place.fd >= 0) {
        place_copy(place.fd, name, *file);
        ::close(place.fd);
    }
    data.quarantine[name] = QuarantineItem{path, std::move(*file)};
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
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, os_key("path"),
                        [](const weft::App& app, const StatePtr& s, const std::string& path) {
                            return gated_locked(app, *s, [&](SecurityData& d) {
                                return av_quarantine(d, path, std::filesystem::path(kQuarantineDir));
                            });
                        });
}

void av_quarantine_list_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData& d) { return av_quarantine_list(d); });
    });
}

void av_quarantine_restore_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("name"),
                        [](const weft::App& app, const StatePtr& s, const std::string& name) {
                            return gated_locked(app, *s,
                                                [&](SecurityData& d) { return av_quarantine_restore(d, name); });
                        });
}

void av_quarantine_delete_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("name"),
                        [](const weft::App& app, const StatePtr& s, const std::string& name) {
                            return gated_locked(app, *s,
                                                [&](SecurityData& d) { return av_quarantine_delete(d, name); });
                        });
}

}  // namespace tavro::security_suite
