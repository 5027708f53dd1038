// A folder that really blocks: a FUSE mount whose server never answers, so every request into it
// (opening it, listing it) waits in the kernel until the connection is closed, and then fails
// with ENOTCONN. Needs /dev/fuse and the right to mount (root, as the test harness runs).
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace fmtest {

class StuckMount {
public:
    explicit StuckMount(std::string dir) : dir_(std::move(dir)) {
        fd_ = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = "cannot open /dev/fuse";
            return;
        }
        std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                              ",group_id=" + std::to_string(getgid());
        if (mount("tavro-stuck", dir_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = "cannot mount a FUSE file system here";
            close(fd_);
            fd_ = -1;
            return;
        }
        mounted_ = true;
    }
    ~StuckMount() { release(); }
    StuckMount(const StuckMount&) = delete;
    StuckMount& operator=(const StuckMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Closes the connection: what waits in the mount fails, and the folder is plain again.
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        mounted_ = false;
    }

private:
    std::string dir_;
    std::string why_;
    int fd_ = -1;
    bool mounted_ = false;
};

}  // namespace fmtest
