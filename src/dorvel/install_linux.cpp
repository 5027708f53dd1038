// Running a received catalog installer on Linux.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dorvel/install.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"

namespace tavro::dorvel {

weft::Result<weft::Json> run_installer(const std::filesystem::path& path) {
    const auto lower = ascii_lower(path.string());
    weft::Result<int> code = weft::fail(platform::os_error_text(ENOEXEC));  // ".exe", ".msi": not for Linux
    if (lower.ends_with(".appimage")) {
        // Received bytes carry no execute permission; the owner alone gets it.
        if (::chmod(path.c_str(), 0700) != 0) return weft::fail(platform::os_error_text(errno));
        code = platform::run_and_wait({path.string()}, {.empty_stdin = true});
    } else if (lower.ends_with(".deb")) {
        code = platform::open_and_wait(path.string());
    }
    if (!code) return weft::fail(std::move(code).error());  // the file stays for another try
    ::unlink(path.c_str());
    return weft::Json{{"exit", *code}};
}

}  // namespace tavro::dorvel
