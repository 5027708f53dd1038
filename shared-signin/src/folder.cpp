#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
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

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    return std::filesystem::path(v);
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_env("HOME")) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> user_cache_folder() {
    if (auto cache = absolute_env("XDG_CACHE_HOME")) return cache;
    if (auto home = home_folder()) return *home / ".cache";
    return std::nullopt;
}

namespace {

// A base folder of the user's own. The shared temporary folder would let any local user take the
// folder's name first and keep every shell of ours from locking.
std::filesystem::path own_base_folder() {
    if (auto cache = user_cache_folder()) return *cache;
    // No home at all: the temporary folder is all that is left.
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : temp;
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
        base = own_base_folder();
    }
    const char* home = std::getenv("HOME");
    return base / signin_folder_name(home ? std::optional<std::string>(home) : std::nullopt);
}

weft::Status check_signin_folder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return weft::fail(os_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return weft::fail("the sign-in folder is not a directory: " + folder.string());
    if (st.st_uid != ::geteuid()) return weft::fail("the sign-in folder belongs to another user: " + folder.string());
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    // Others could plant or remove the lock and the stamp in it; it is ours, so make it private
    // again, through a handle of the very folder we looked at.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return weft::fail(os_error_text(errno));
    std::string why;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) why = os_error_text(errno);
    else if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) why = "it changed while it was checked";
    else if (::fchmod(fd, 0700) != 0) why = os_error_text(errno);
    ::close(fd);
    if (why.empty()) return {};
    return weft::fail("the sign-in folder is writable by others and cannot be made private (" + why +
                      "): " + folder.string());
}

weft::Status ensure_signin_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec) return weft::fail(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    }
    // Private from the start: in a shared base folder anyone could otherwise look in.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return weft::fail(os_error_text(errno));
    return check_signin_folder(folder);
}

}  // namespace tavro::shared_signin
