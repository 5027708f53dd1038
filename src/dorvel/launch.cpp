// tavro_dorvel_launch: opens an installed program through the system's opener.
#include "dorvel/launch.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>

#include "dorvel/arms.hpp"
#include "dorvel/maker.hpp"
#include "dorvel/transfer.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"

namespace tavro::dorvel {

namespace {

namespace fs = std::filesystem;

bool within(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

// Received bytes never start from here: the two transfer folders hold only unchecked downloads.
bool in_transfer_folder(const fs::path& path) {
    std::error_code ec;
    const auto real = fs::canonical(path, ec);
    if (ec) return false;
    for (auto name : {catalog_folder, update_folder}) {
        const auto folder = fs::canonical(transfer_folder(name), ec);
        if (!ec && within(real, folder)) return true;
    }
    return false;
}

}  // namespace

std::vector<fs::path> list_catalog_dir(const fs::path& folder, const Listing& next) {
    std::vector<fs::path> out;
    while (auto entry = next()) {
        if (!*entry) continue;  // an entry that cannot be read is skipped
        const auto name = unicode_lower(**entry);
        if (name.ends_with(".exe") && !name.starts_with("unins")) out.push_back(folder / **entry);
    }
    std::sort(out.begin(), out.end());
    return out;
}

weft::Result<std::vector<fs::path>> list_catalog_dir(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return weft::fail(platform::os_error_text(errno));
    // A failed read is one unreadable entry; a stream that keeps failing ends the listing.
    int failures_in_a_row = 0;
    auto out = list_catalog_dir(folder, [&]() -> std::optional<weft::Result<std::string>> {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                if (errno == 0 || ++failures_in_a_row > 8) return std::nullopt;
                return weft::fail(platform::os_error_text(errno));
            }
            failures_in_a_row = 0;
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            return std::string(name);
        }
    });
    ::closedir(dir);
    return out;
}

weft::Status launch_installed(std::string path) {
    const auto first = path.find_first_not_of('"');
    path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('"') - first + 1);
    if (!names_the_maker(path)) return weft::fail("not a Tavro program");
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || in_transfer_folder(path)) return weft::fail("not installed");
    if (!S_ISDIR(st.st_mode)) return platform::open_with_system(path);

    auto programs = list_catalog_dir(path);
    if (!programs) return weft::fail(std::move(programs).error());
    if (programs->empty()) return weft::fail("no program in this folder");
    // The chosen program may itself be a link into a download folder.
    const auto& program = programs->front();
    if (in_transfer_folder(program)) return weft::fail("not installed");
    return platform::open_with_system(program.string());
}

void tavro_dorvel_launch_arm(weft::Request&& req) {
    weft::serve(req, tavro::os_key("path"), [](const std::string& path) { return launch_installed(path); });
}

}  // namespace tavro::dorvel
