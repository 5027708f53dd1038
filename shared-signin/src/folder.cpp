#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "shared_signin/folder.hpp"
#include "shared_signin/text.hpp"

namespace tavro::shared_signin {
namespace {

std::optional<std::string> env_nonempty(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::string os_error_text(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace

std::string signin_folder_name(const std::optional<std::string>& home) {
    std::uint32_t h = 0x84222325u;
    if (home && is_valid_utf8(*home)) {
        for (unsigned char byte : *home) h = (h ^ byte) * 0x1b3u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return std::string("tavro-signin-") + hex;
}

std::filesystem::path signin_dir() {
    std::filesystem::path base;
    if (auto v = env_nonempty("TAVRO_SIGNIN_DIR")) {
        base = *v;
    } else if (auto x = env_nonempty("XDG_RUNTIME_DIR")) {
        base = *x;
    } else {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
    }
    const char* home = std::getenv("HOME");
    return base / signin_folder_name(home ? std::optional<std::string>(home) : std::nullopt);
}

weft::Status ensure_signin_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec) return weft::fail(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    }
    // Private from the start: in the shared temporary folder anyone could otherwise look in.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return weft::fail(os_error_text(errno));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return weft::fail(os_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return weft::fail("the sign-in folder is not a directory: " + folder.string());
    if (st.st_uid != ::geteuid()) return weft::fail("the sign-in folder belongs to another user: " + folder.string());
    return {};
}

}  // namespace tavro::shared_signin
