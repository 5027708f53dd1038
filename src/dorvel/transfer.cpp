// The slot's file operations. The file a begin made stays open in the slot: chunks write through
// that descriptor, and every later step first checks that the path still names that very file.
#include "dorvel/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <shared_signin/folder.hpp>

#include "base/base64.hpp"
#include "platform/process.hpp"

namespace tavro {

ReceivedFile::~ReceivedFile() { close_writer(); }

void ReceivedFile::close_writer() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace tavro

namespace tavro::dorvel {

namespace {

namespace fs = std::filesystem;

weft::Unexpected<std::string> os_failure(int code) { return weft::fail(platform::os_error_text(code)); }

// Writes all of `data`; false with errno set on a failure. In slices of 512 KiB: one write of a whole
// 2 MiB chunk ran about ten times slower here than the same bytes in smaller writes (the kernel's
// path for a huge-page-sized write), and the page waits for every chunk.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t slice = 1 << 19;
    while (size > 0) {
        ssize_t n = ::write(fd, data, std::min(size, slice));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<fs::path> env_path(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return fs::path(v);
}

// The path names the file the slot holds (not a link, not another file of the same name).
// Otherwise errno's word for it: ENOENT for a missing or other file, ELOOP for a link.
int path_names(const fs::path& path, const ReceivedFile& file, struct stat* out = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (st.st_dev != file.dev || st.st_ino != file.ino) return ENOENT;
    if (out) *out = st;
    return 0;
}

}  // namespace

fs::path transfer_base_folder() {
    if (auto tmp = env_path("TMPDIR")) return *tmp;
    if (auto run = env_path("XDG_RUNTIME_DIR")) return *run;
    // The same cache folder the sign-in folder falls back to.
    if (auto cache = shared_signin::user_cache_folder()) return *cache;
    // No folder of the user's own at all.
    return "/tmp";
}

fs::path transfer_folder(std::string_view name) { return transfer_base_folder() / name; }

weft::Result<fs::path> private_folder(std::string_view name) {
    const auto dir = transfer_folder(name);
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    if (ec) return os_failure(ec.value());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno);

    // Judged on the opened folder itself, so a link or a swapped entry cannot pass.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return os_failure(errno);
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (st.st_uid != ::geteuid())
        error = EACCES;
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        error = errno;
    ::close(fd);
    if (error != 0) return os_failure(error);
    return dir;
}

weft::Result<std::string> begin_transfer(DownloadSlot& slot, std::string_view folder, std::string_view filename,
                                         std::optional<std::uint64_t> total) {
    auto name = sanitize_installer_name(filename);
    if (!name) return weft::fail(std::move(name).error());
    auto dir = private_folder(folder);
    if (!dir) return weft::fail(std::move(dir).error());

    const auto path = *dir / *name;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_failure(errno);
    auto file = std::make_shared<ReceivedFile>();
    file->fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file->fd < 0) return os_failure(errno);
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return os_failure(errno);
    file->dev = st.st_dev;
    file->ino = st.st_ino;

    auto held = slot.lock();
    if (!held) return weft::fail(held.error());  // the empty file stays
    (*held)->path = path;  // a previous file is forgotten, not deleted
    (*held)->file = std::move(file);
    (*held)->total = total.value_or(0);
    (*held)->received = 0;
    return path.string();
}

weft::Result<Received> append_chunk(DownloadSlot& slot, std::string_view data) {
    // One buffer a thread, kept from chunk to chunk: no fresh megabytes to zero and fault in each time.
    thread_local std::unique_ptr<std::uint8_t[]> buffer;
    thread_local std::size_t capacity = 0;
    if (const auto need = base64_decoded_bound(data.size()); need > capacity) {
        buffer.reset(new std::uint8_t[need]);
        capacity = need;
    }
    auto decoded = decode_base64_to(data, buffer.get());
    if (!decoded) return weft::fail(std::move(decoded).error());
    const std::uint8_t* bytes = buffer.get();
    const std::size_t size = *decoded;

    auto held = slot.lock();
    if (!held) return weft::fail(held.error());
    auto& d = **held;
    if (!d.path || !d.file) return weft::fail("no download in progress");
    auto& file = *d.file;

    // A file that vanished is not made again, and nothing is written for a file put in its place.
    if (int error = path_names(*d.path, file); error != 0) return os_failure(error);
    if (file.fd < 0) {
        // The writer was closed to let the file run (an update that may be tried again).
        file.fd = ::open(d.path->c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (file.fd < 0) return os_failure(errno);
        struct stat st {};
        if (::fstat(file.fd, &st) != 0 || st.st_dev != file.dev || st.st_ino != file.ino) {
            file.close_writer();
            return os_failure(ENOENT);
        }
    }
    if (!write_all(file.fd, bytes, size)) return os_failure(errno);
    d.received += size;
    return Received{d.received, d.total};
}

void remove_received(const Download& d) {
    if (d.path && d.file && path_names(*d.path, *d.file) == 0) ::unlink(d.path->c_str());
}

weft::Status cancel_transfer(DownloadSlot& slot) {
    auto held = slot.lock();
    if (!held) return weft::fail(held.error());
    auto& d = **held;
    remove_received(d);  // already gone, or another's file now: left alone
    d = Download{};
    return {};
}

Completeness check_received(const Download& d) {
    struct stat st {};
    if (!d.path || !d.file || path_names(*d.path, *d.file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        static_cast<std::uint64_t>(st.st_size) != d.received)
        return Completeness::incomplete;
    if (d.total != 0 && d.total != d.received) return Completeness::size_mismatch;
    return Completeness::complete;
}

}  // namespace tavro::dorvel
