#include "platform/opener.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/process.hpp"

namespace tavro::platform {

namespace {

weft::Result<std::string> absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return weft::fail(os_error_text(errno));
    std::string out = cwd.get();
    if (out.empty() || out.back() != '/') out += '/';
    return out + path;
}

// The opener's command line for a path.
weft::Result<std::vector<std::string>> opener_command(const std::string& path) {
    if (path.find('\0') != std::string::npos) return weft::fail(os_error_text(EINVAL));
    auto abs = absolute(path);
    if (!abs) return weft::fail(std::move(abs).error());
    // The address escapes every byte that could mean something else, so the opener sees one
    // local file whatever the name holds.
    std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(abs->c_str(), nullptr, nullptr), &g_free);
    if (!uri) return weft::fail(os_error_text(EINVAL));
    return std::vector<std::string>{"xdg-open", uri.get()};
}

}  // namespace

weft::Status open_with_system(const std::string& path) {
    auto argv = opener_command(path);
    if (!argv) return weft::fail(std::move(argv).error());
    return spawn_detached(*argv, {.no_console = true, .empty_stdin = true});
}

weft::Result<int> open_and_wait(const std::string& path) {
    auto argv = opener_command(path);
    if (!argv) return weft::fail(std::move(argv).error());
    return run_and_wait(*argv, {.no_console = true, .empty_stdin = true});
}

}  // namespace tavro::platform
