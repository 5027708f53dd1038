// The slot's file operations. Only the path survives between chunks; every chunk opens the file
// for appending and closes it again.
#include "dorvel/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/base64.hpp"
#include "platform/process.hpp"

namespace tavro::dorvel {

namespace {

weft::Unexpected<std::string> os_failure(int code) { return weft::fail(platform::os_error_text(code)); }

// Writes all of `data`; false with errno set on a failure.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::filesystem::path transfer_folder(std::string_view name) {
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / name;
}

weft::Result<std::filesystem::path> private_folder(std::string_view name) {
    const auto dir = transfer_folder(name);
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return os_failure(errno);
    ::close(fd);

    auto held = slot.lock();
    if (!held) return weft::fail(held.error());  // the empty file stays
    (*held)->path = path;  // a previous file is forgotten, not deleted
    (*held)->total = total.value_or(0);
    (*held)->received = 0;
    return path.string();
}

weft::Result<Received> append_chunk(DownloadSlot& slot, std::string_view data) {
    auto bytes = decode_base64(data);
    if (!bytes) return weft::fail(std::move(bytes).error());

    auto held = slot.lock();
    if (!held) return weft::fail(held.error());
    auto& d = **held;
    if (!d.path) return weft::fail("no download in progress");

    // Never created again here, and never through a link.
    const int fd = ::open(d.path->c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return os_failure(errno);
    const bool written = write_all(fd, bytes->data(), bytes->size());
    const int error = errno;
    ::close(fd);
    if (!written) return os_failure(error);
    d.received += bytes->size();
    return Received{d.received, d.total};
}

weft::Status cancel_transfer(DownloadSlot& slot) {
    auto held = slot.lock();
    if (!held) return weft::fail(held.error());
    auto& d = **held;
    if (d.path) ::unlink(d.path->c_str());  // already gone is fine
    d.path.reset();
    d.total = 0;
    d.received = 0;
    return {};
}

Completeness check_received(const std::filesystem::path& path, std::uint64_t total, std::uint64_t received) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0 || static_cast<std::uint64_t>(st.st_size) != received)
        return Completeness::incomplete;
    if (total != 0 && total != received) return Completeness::size_mismatch;
    return Completeness::complete;
}

}  // namespace tavro::dorvel
