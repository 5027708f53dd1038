// The recursive copy. It never writes over an entry (files are created exclusively) and never
// follows a tree into itself: a folder met again on the walk's own path, or one the copy made,
// ends it with ELOOP's text. Pipes are made anew; sockets and devices inside a tree are left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "file_manager/entry.hpp"
#include "file_manager/path_parts.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

namespace {

using Id = std::pair<dev_t, ino_t>;

struct Walk {
    std::vector<Id> path;  // the folders being copied, outermost first
    std::set<Id> made;     // the folders this copy created
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string os_error(int e) { return platform::os_error_text(e); }

// Copies the bytes; answers 0 or the errno.
int copy_bytes(int in, int out) {
    bool plain = false;
    for (;;) {
        if (!plain) {
            ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            plain = true;
        }
        char buf[1 << 16];
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

weft::Status copy_file(const std::string& source, const std::string& target) {
    if (has_nul(source) || has_nul(target)) return weft::fail(nul_refusal());
    // Opening a pipe, socket or device could block or act on it: only regular files are copied.
    auto meta = resolved_meta(source);
    if (meta && !meta->regular) return weft::fail(os_error(EINVAL));
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0) return weft::fail(os_error(errno));
    struct stat st {};
    if (fstat(in.get(), &st) != 0) return weft::fail(os_error(errno));
    if (!S_ISREG(st.st_mode)) return weft::fail(os_error(EINVAL));
    Fd out(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return weft::fail(os_error(errno));
    int e = copy_bytes(in.get(), out.get());
    if (!e && fchmod(out.get(), st.st_mode & 0777) != 0) e = errno;
    if (!e && close(out.release()) != 0) e = errno;
    if (e) {
        // The half-written file is ours (made exclusively above); leaving it would look like a copy.
        unlink(target.c_str());
        return weft::fail(os_error(e));
    }
    return {};
}

// A pipe inside a copied tree is made anew (its data is no file's to copy); a socket or a device
// is no data either and is left out. Given as the source itself, a socket or a device is refused.
weft::Status copy_special(const Meta& meta, const std::string& target, bool top) {
    if (S_ISFIFO(meta.mode)) {
        if (has_nul(target)) return weft::fail(nul_refusal());
        if (mkfifo(target.c_str(), meta.mode & 0777) != 0) return weft::fail(os_error(errno));
        return {};
    }
    if (top) return weft::fail(os_error(EINVAL));
    return {};
}

// The names of a folder, read to the end and the folder closed again: a deep tree holds no
// descriptor per level, only its names.
weft::Result<std::vector<std::string>> names_in(const std::string& folder) {
    auto listing = Listing::open(folder);
    if (!listing) return weft::fail(std::move(listing).error());
    std::vector<std::string> names;
    while (auto item = listing->next()) names.emplace_back(item->name);
    return names;
}

weft::Status copy_tree(const std::string& source, const std::string& target, Walk& walk, bool top) {
    auto meta = resolved_meta(source);
    if (meta && !meta->dir && !meta->regular) return copy_special(*meta, target, top);
    if (!meta || !meta->dir) return copy_file(source, target);
    Id id{meta->dev, meta->ino};
    for (const auto& up : walk.path)
        if (up == id) return weft::fail(os_error(ELOOP));
    if (walk.made.count(id)) return weft::fail(os_error(ELOOP));
    if (auto made = create_folders(target); !made) return made;
    if (auto t = resolved_meta(target)) walk.made.insert({t->dev, t->ino});
    auto names = names_in(source);
    if (!names) return weft::fail(std::move(names).error());
    walk.path.push_back(id);
    for (const auto& name : *names) {
        if (auto copied = copy_tree(join(source, name), join(target, name), walk, false); !copied) return copied;
    }
    walk.path.pop_back();
    return {};
}

}  // namespace

weft::Status fm_copy_recursive(const std::string& source, const std::string& target) {
    Walk walk;
    return copy_tree(source, target, walk, true);
}

}  // namespace tavro::file_manager
