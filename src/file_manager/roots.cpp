// fm_roots: the user's places and the drives. On this system the user profile folder is
// USERPROFILE when set, else HOME, and the drives are "/" and the mounts a desktop would show.
#include <gio/gunixmounts.h>

#include <algorithm>
#include <cstdlib>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/fs.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

namespace {

// The id goes to the page as it stands; the folder is the name looked for directly under the home
// folder.
struct PlaceRow {
    const char* id;
    const char* folder;
};
constexpr PlaceRow kPlaces[] = {
    {"desktop", "Desktop"}, {"documents", "Documents"}, {"downloads", "Downloads"},
    {"pictures", "Pictures"}, {"music", "Music"},       {"videos", "Videos"},
};

// Only an unset USERPROFILE leads on to HOME; one that is set but empty is taken as the home.
std::string home_folder() {
    const char* value = std::getenv("USERPROFILE");
    if (!value) value = std::getenv("HOME");
    if (!value) return {};
    std::string home = value;
    // The page gets paths as UTF-8 text. A home folder that the conversion would change could not
    // be found again from that text, so it counts as none.
    return lossy_utf8(home) == home ? home : std::string();
}

bool is_folder(const std::string& path) {
    auto m = resolved_meta(path);
    return m && m->dir;
}

// Puts "/" first, then the other displayable mounts in byte order: "/mnt/b", "/", "/mnt/a",
// "/mnt/a" become "/", "/mnt/a", "/mnt/b".
std::vector<std::string> drive_paths() {
    std::vector<std::string> mounts;
    GList* list = g_unix_mounts_get(nullptr);
    for (GList* l = list; l; l = l->next) {
        auto* mount = static_cast<GUnixMountEntry*>(l->data);
        std::string path = g_unix_mount_get_mount_path(mount);
        if (path != "/" && g_unix_mount_guess_should_display(mount)) mounts.push_back(std::move(path));
    }
    // The caller owns both the list and its entries. The paths were copied into strings above, so
    // nothing kept here points into them.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    // std::unique drops only equal neighbours, so the sort must come first. A folder mounted over
    // more than once is listed by the system once for each mount.
    std::sort(mounts.begin(), mounts.end());
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    mounts.insert(mounts.begin(), "/");
    // Runs last, so "/" is tested like the others, and a mount whose metadata cannot be read is
    // dropped.
    std::erase_if(mounts, [](const std::string& p) { return !resolved_meta(p); });
    return mounts;
}

}  // namespace

// The home place is sent even when its path is empty or names no folder, while the rows of kPlaces
// appear only when their folder exists.
weft::Json fm_roots() {
    std::string home = home_folder();
    weft::Json places = weft::Json::array();
    places.push_back({{"id", "home"}, {"path", home}});
    for (const auto& row : kPlaces) {
        std::string path = join(home, row.folder);
        if (is_folder(path)) places.push_back({{"id", row.id}, {"path", lossy_utf8(path)}});
    }
    weft::Json drives = weft::Json::array();
    for (const auto& path : drive_paths()) drives.push_back({{"name", lossy_utf8(path)}, {"path", lossy_utf8(path)}});
    return {{"drives", std::move(drives)}, {"places", std::move(places)}, {"sep", std::string(1, kSeparator)}};
}

void fm_roots_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, [](const weft::App& app) -> weft::Result<weft::Json> {
        if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
        return fm_roots();
    });
}

}  // namespace tavro::file_manager
