// The device lock: exclusive creation of "device.lock" in the sign-in folder.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared_signin/folder.hpp"

namespace tavro::shared_signin {

struct DeviceLock::State {
    std::filesystem::path path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool armed = false;
    std::mutex mutex;
    std::condition_variable cv;
    bool stopping = false;
    std::thread keep_alive;

    // A holder may keep the lock through two long exchanges; touching the file keeps it from ever
    // looking stale to the other shells while we are alive.
    void run_keep_alive() {
        std::unique_lock lock(mutex);
        while (!cv.wait_for(lock, lock_keep_alive, [this] { return stopping; })) ::futimens(fd, nullptr);
    }

    void release() {
        if (!armed) return;
        armed = false;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        cv.notify_all();
        if (keep_alive.joinable()) keep_alive.join();
        // Remove the file only while it is still ours (a taken-over lock belongs to another).
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) ::unlink(path.c_str());
        ::close(fd);
        fd = -1;
    }
};

namespace {

std::string os_error_text(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

bool is_stale(const struct stat& st) {
    auto mtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    auto now = std::chrono::system_clock::now();
    return mtime <= now && now - mtime > lock_staleness;
}

// A lock file that is not this user's (planted while others could write the folder) is no lock
// of any shell of this user.
bool removable(const struct stat& st) { return st.st_uid != ::geteuid() || is_stale(st); }

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::atomic<unsigned> takeover_counter{0};

struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// Holds an advisory lock on the folder itself while a stale or foreign lock file is taken over. Takeovers
// then never overlap: a shell that found the same file stale cannot move away the fresh lock
// that the first one has created meanwhile. The kernel drops it when its holder dies.
class TakeoverGuard {
public:
    explicit TakeoverGuard(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~TakeoverGuard() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the flock
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Removes the stale or foreign lock file `seen`; true when it is gone. A file of ours is removed
// only when no live holder has it flocked, and only what is moved aside and found to be the judged
// file is unlinked, so a takeover can never remove another holder's lock.
bool take_over(const std::filesystem::path& path, const struct stat& seen) {
    TakeoverGuard guard(path.parent_path());
    if (!guard.held()) return false;
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || !same_file(now, seen) || !removable(now)) return false;
    // A file of ours that someone has flocked has a live holder, however old it looks. Our flock
    // is kept to the end, so no holder can start on the file meanwhile.
    FileHandle judged;
    if (now.st_uid == ::geteuid()) {
        judged.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (judged.fd < 0 || ::fstat(judged.fd, &opened) != 0 || !same_file(opened, seen)) return false;
        if (::flock(judged.fd, LOCK_EX | LOCK_NB) != 0) return false;
    }
    std::filesystem::path aside = path;
    aside += ".stale." + std::to_string(::getpid()) + "." +
             std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "." +
             std::to_string(takeover_counter.fetch_add(1));
    if (::rename(path.c_str(), aside.c_str()) != 0) return false;
    struct stat moved {};
    if (::lstat(aside.c_str(), &moved) == 0 && moved.st_dev == seen.st_dev && moved.st_ino == seen.st_ino) {
        ::unlink(aside.c_str());
        return true;
    }
    // Someone outside this protocol replaced it: put theirs back, never over a newer one, and
    // never remove it.
    ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    return false;
}

// Makes the lock file just created on `fd` our held lock. A live holder keeps its file flocked
// (the kernel lets go when the holder dies), which is what keeps any takeover from removing it.
std::optional<DeviceLock> hold(const std::filesystem::path& path, int fd) {
    struct stat st {}, at {};
    // A takeover that found the file before we locked it may have removed it: start over.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || ::lstat(path.c_str(), &at) != 0 ||
        at.st_dev != st.st_dev || at.st_ino != st.st_ino) {
        ::close(fd);
        return std::nullopt;
    }
    auto state = std::make_unique<DeviceLock::State>();
    state->path = path;
    state->fd = fd;
    std::string pid = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] auto written = ::write(fd, pid.data(), pid.size());
    state->dev = st.st_dev;
    state->ino = st.st_ino;
    state->armed = true;
    try {
        state->keep_alive = std::thread([s = state.get()] { s->run_keep_alive(); });
    } catch (const std::system_error&) {
        // No keep-alive thread: the flock still holds the lock while we live.
    }
    return DeviceLock(std::move(state));
}

}  // namespace

DeviceLock::DeviceLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
DeviceLock::DeviceLock(DeviceLock&&) noexcept = default;
DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}
DeviceLock::~DeviceLock() { release(); }

void DeviceLock::release() {
    if (state_) state_->release();
}
bool DeviceLock::armed() const { return state_ && state_->armed; }
const std::filesystem::path& DeviceLock::path() const { return state_->path; }

weft::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& folder,
                                                          std::chrono::milliseconds timeout) {
    if (auto made = ensure_signin_folder(folder); !made) return weft::fail(LockFailure{made.error()});
    const auto path = folder / "device.lock";
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (auto lock = hold(path, fd)) return std::move(*lock);
        } else if (errno != EEXIST) {
            return weft::fail(LockFailure{os_error_text(errno)});
        } else {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && removable(st) && take_over(path, st)) continue;
        }
        if (std::chrono::steady_clock::now() - start >= timeout) return weft::fail(LockFailure{});
        std::this_thread::sleep_for(lock_pause);
    }
}

}  // namespace tavro::shared_signin
