#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "file_manager/fs.hpp"
#include "file_manager/path_parts.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

namespace {

weft::Result<Meta, int> read_meta(int dir_fd, const char* name, int flags) {
    struct statx st {};
    if (statx(dir_fd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return weft::fail(errno);
    Meta m;
    m.link = S_ISLNK(st.stx_mode);
    m.dir = S_ISDIR(st.stx_mode);
    m.regular = S_ISREG(st.stx_mode);
    m.mode = st.stx_mode;
    // No write bit for anyone, so it holds for root as well.
    m.readonly = (st.stx_mode & 0222) == 0;
    m.size = st.stx_size;
    m.modified = st.stx_mtime.tv_sec;
    if (st.stx_mask & STATX_BTIME) m.created = st.stx_btime.tv_sec;
    m.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    m.ino = st.stx_ino;
    return m;
}

}  // namespace

weft::Result<Meta, int> own_meta(const std::string& path) {
    if (has_nul(path)) return weft::fail(EINVAL);
    return read_meta(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}
weft::Result<Meta, int> resolved_meta(const std::string& path) {
    if (has_nul(path)) return weft::fail(EINVAL);
    return read_meta(AT_FDCWD, path.c_str(), 0);
}
weft::Result<Meta, int> own_meta_at(int dir_fd, const char* name) {
    return read_meta(dir_fd, name, AT_SYMLINK_NOFOLLOW);
}
weft::Result<Meta, int> resolved_meta_at(int dir_fd, const char* name) { return read_meta(dir_fd, name, 0); }

struct Listing::Dir {
    DIR* dir = nullptr;
    ~Dir() {
        if (dir) closedir(dir);
    }
};

weft::Result<Listing> Listing::open(const std::string& path) {
    if (has_nul(path)) return weft::fail(nul_refusal());
    // The empty path is no folder, as the system sees it.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return weft::fail(platform::os_error_text(errno));
    auto dir = std::make_shared<Dir>();
    dir->dir = fdopendir(fd);
    if (!dir->dir) {
        int e = errno;
        close(fd);
        return weft::fail(platform::os_error_text(e));
    }
    return Listing(std::move(dir));
}

std::optional<Listing::Item> Listing::next() {
    for (;;) {
        errno = 0;
        dirent* e = readdir(dir_->dir);
        if (!e) return std::nullopt;  // the end, or an error that ends the listing
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        Item item{n, std::nullopt};
        if (e->d_type != DT_UNKNOWN) item.folder = e->d_type == DT_DIR;
        return item;
    }
}

int Listing::fd() const { return dirfd(dir_->dir); }

weft::Status create_empty_file(const std::string& path) {
    if (has_nul(path)) return weft::fail(nul_refusal());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return weft::fail(platform::os_error_text(errno));
    close(fd);
    return {};
}

weft::Status create_folders(const std::string& path) {
    if (has_nul(path)) return weft::fail(nul_refusal());
    if (path.empty()) return weft::fail(platform::os_error_text(ENOENT));
    if (mkdir(path.c_str(), 0777) == 0) return {};
    int e = errno;
    if (e == EEXIST) {
        auto m = resolved_meta(path);
        if (m && m->dir) return {};
        return weft::fail(platform::os_error_text(EEXIST));
    }
    if (e != ENOENT) return weft::fail(platform::os_error_text(e));
    auto up = parent(path);
    if (!up || up->empty()) return weft::fail(platform::os_error_text(e));
    if (auto made = create_folders(*up); !made) return made;
    if (mkdir(path.c_str(), 0777) == 0) return {};
    e = errno;
    if (e == EEXIST) {
        auto m = resolved_meta(path);
        if (m && m->dir) return {};
    }
    return weft::fail(platform::os_error_text(e));
}

}  // namespace tavro::file_manager
