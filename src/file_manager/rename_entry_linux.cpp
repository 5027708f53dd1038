#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_manager/fs.hpp"
#include "file_manager/rename_entry.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

namespace {

int system_no_replace_rename(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

weft::Status os_fail(int e) { return weft::fail(platform::os_error_text(e)); }

// A test, then the plain rename. Another process can create the target between the two, and the
// rename would then replace it (a file) or fail (a non-empty folder): the best such a file system
// allows.
weft::Status checked_rename(const char* from, const char* to) {
    struct stat st {};
    if (lstat(to, &st) == 0) return os_fail(EEXIST);
    if (errno != ENOENT) return os_fail(errno);
    if (rename(from, to) != 0) return os_fail(errno);
    return {};
}

// For file systems without the no-replace rename (FUSE without rename2, some network file
// systems): a file gets a second name, which the system refuses when the target exists, then
// loses its first; a folder cannot be linked and gets the checked rename.
weft::Status fallback_rename(const char* from, const char* to) {
    struct stat st {};
    if (lstat(from, &st) != 0) return os_fail(errno);
    if (S_ISDIR(st.st_mode)) return checked_rename(from, to);
    if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
        int e = errno;
        // No hard links here either: the checked rename is what is left.
        if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK) return checked_rename(from, to);
        return os_fail(e);
    }
    if (unlink(from) != 0) {
        int e = errno;
        unlink(to);  // the entry keeps its one name
        return os_fail(e);
    }
    return {};
}

}  // namespace

NoReplaceRename no_replace_rename = system_no_replace_rename;

weft::Status rename_entry(const std::string& from, const std::string& to) {
    if (has_nul(from) || has_nul(to)) return weft::fail(nul_refusal());
    if (no_replace_rename(from.c_str(), to.c_str()) == 0) return {};
    int e = errno;
    if (e == EINVAL || e == ENOSYS) return fallback_rename(from.c_str(), to.c_str());
    return os_fail(e);
}

}  // namespace tavro::file_manager
