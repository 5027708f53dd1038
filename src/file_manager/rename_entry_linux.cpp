#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "file_manager/fs.hpp"
#include "file_manager/rename_entry.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

weft::Status rename_entry(const std::string& from, const std::string& to) {
    if (has_nul(from) || has_nul(to)) return weft::fail(nul_error());
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return weft::fail(platform::os_error_text(errno));
    return {};
}

}  // namespace tavro::file_manager
