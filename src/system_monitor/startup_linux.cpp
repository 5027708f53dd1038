// The programs a Linux session starts: the XDG autostart entries of the user's folder
// (XDG_CONFIG_HOME/autostart) and of each system folder (XDG_CONFIG_DIRS, each /autostart), read
// with GLib's key-file parser. An entry hides the entries of the same file name in the folders
// after it; entries marked Hidden, and those whose OnlyShowIn/NotShowIn keep them off the current
// desktop (XDG_CURRENT_DESKTOP), are not started and not listed.
#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "system_monitor/linux_files.hpp"
#include "system_monitor/queries.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

struct Folder {
    std::string path;
    bool user = false;
};

std::string env_or(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

struct Account {
    std::string name, home;
};
Account own_account() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return {found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
    return {env_or("USER", std::to_string(getuid())), ""};
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The user's folder first, then the system's in their order of importance; relative paths are
// no part of the search, as the base-directory rules say.
std::vector<Folder> autostart_folders(const Account& account) {
    std::vector<Folder> out;
    std::string config = env_or("XDG_CONFIG_HOME", "");
    if (config.empty() || config.front() != '/') {
        const std::string home = env_or("HOME", account.home);
        if (!home.empty()) config = home + "/.config";
    }
    if (!config.empty() && config.front() == '/') out.push_back({config + "/autostart", true});
    for (const std::string& dir : split(env_or("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        if (!dir.empty() && dir.front() == '/') out.push_back({dir + "/autostart", false});
    return out;
}

struct KeyFileFree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
struct StrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};

bool listed_in(gchar** list, const std::string& desktop) {
    for (gchar** item = list; item && *item; ++item)
        if (desktop == *item) return true;
    return false;
}

// The desktop-entry rule: the first current desktop named in OnlyShowIn shows it, in NotShowIn
// hides it; with neither, only an entry without OnlyShowIn is shown.
bool shown_here(GKeyFile* entry, const std::vector<std::string>& desktops) {
    std::unique_ptr<gchar*, StrvFree> only(
        g_key_file_get_string_list(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN, nullptr, nullptr));
    std::unique_ptr<gchar*, StrvFree> never(
        g_key_file_get_string_list(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN, nullptr, nullptr));
    for (const std::string& desktop : desktops) {
        if (desktop.empty()) continue;
        if (listed_in(only.get(), desktop)) return true;
        if (listed_in(never.get(), desktop)) return false;
    }
    return only == nullptr;
}

weft::Json text_or_null(gchar* owned) {
    if (!owned) return nullptr;
    weft::Json out = lossy_utf8(owned);
    g_free(owned);
    return out;
}

}  // namespace

weft::Json sysmon_startup() {
    const Account account = own_account();
    const std::vector<std::string> desktops = split(env_or("XDG_CURRENT_DESKTOP", ""), ':');
    std::set<std::string> seen;
    std::vector<weft::Json> items;
    for (const Folder& folder : autostart_folders(account)) {
        for (const std::string& file : folder_entries(folder.path)) {
            if (file.size() <= 8 || !file.ends_with(".desktop")) continue;
            if (!seen.insert(file).second) continue;  // a more important folder has this entry
            std::unique_ptr<GKeyFile, KeyFileFree> entry(g_key_file_new());
            const std::string path = folder.path + "/" + file;
            if (!g_key_file_load_from_file(entry.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) continue;
            if (!g_key_file_has_group(entry.get(), G_KEY_FILE_DESKTOP_GROUP)) continue;
            if (g_key_file_get_boolean(entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr))
                continue;
            if (!shown_here(entry.get(), desktops)) continue;
            items.push_back({
                {"Command", text_or_null(g_key_file_get_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                               G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr))},
                {"Location", lossy_utf8(folder.path)},
                {"Name", text_or_null(g_key_file_get_locale_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                                   G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr))},
                {"User", folder.user ? lossy_utf8(account.name) : std::string("Public")},
            });
        }
    }
    return {{"startup", one_or_array(std::move(items))}};
}

}  // namespace tavro::system_monitor
