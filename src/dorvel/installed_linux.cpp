// The maker's installed programs on Linux: dpkg's package database, read as files.
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "dorvel/installed.hpp"
#include "dorvel/maker.hpp"

namespace tavro::dorvel {

namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The status file's paragraphs: "Field: value" lines, continuation lines kept after a line feed.
std::vector<Fields> paragraphs(const std::string& text) {
    std::vector<Fields> out(1);
    std::string last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!out.back().empty()) out.emplace_back();
            last.clear();
        } else if (line[0] == ' ' || line[0] == '\t') {
            if (!last.empty()) out.back()[last] += "\n" + line.substr(1);
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            last = line.substr(0, colon);
            const auto value = line.find_first_not_of(" \t", colon + 1);
            out.back()[last] = value == std::string::npos ? "" : line.substr(value);
        }
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

std::string field(const Fields& f, const std::string& name) {
    auto it = f.find(name);
    return it == f.end() ? "" : it->second;
}

bool is_installed(const Fields& f) {
    const auto status = field(f, "Status");
    return status.size() >= 10 && status.ends_with(" installed");
}

bool names_the_maker(const Fields& f) {
    return dorvel::names_the_maker(field(f, "Maintainer") + " " + field(f, "Package"));
}

// The files the package installed, in its list's order.
std::vector<std::string> package_files(const fs::path& root, const Fields& f) {
    const auto info = root / "var/lib/dpkg/info";
    const auto package = field(f, "Package");
    auto text = read_text(info / (package + ".list"));
    if (!text) text = read_text(info / (package + ":" + field(f, "Architecture") + ".list"));
    std::vector<std::string> out;
    if (!text) return out;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

struct DesktopEntry {
    std::string name, exec, icon;
};

std::optional<DesktopEntry> read_desktop_entry(const fs::path& file) {
    GKeyFile* keys = g_key_file_new();
    std::optional<DesktopEntry> out;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        auto get = [&](const char* key) {
            gchar* v = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
            std::string s = v ? v : "";
            g_free(v);
            return s;
        };
        out = DesktopEntry{get(G_KEY_FILE_DESKTOP_KEY_NAME), get(G_KEY_FILE_DESKTOP_KEY_EXEC),
                           get(G_KEY_FILE_DESKTOP_KEY_ICON)};
    }
    g_key_file_free(keys);
    return out;
}

// The folder of the entry's program: its Exec's first word when that is a path, else the folder
// of the package's file of that name.
std::string program_folder(const std::string& exec, const std::vector<std::string>& files) {
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), nullptr, &argv, nullptr)) return "";
    const std::string program = argv[0] ? argv[0] : "";
    g_strfreev(argv);
    if (program.empty()) return "";
    if (program.front() == '/') return fs::path(program).parent_path().string();
    for (const auto& f : files)
        if (fs::path(f).filename() == program) return fs::path(f).parent_path().string();
    return "";
}

weft::Json package_entry(const fs::path& root, const Fields& f) {
    const auto files = package_files(root, f);
    std::vector<std::string> desktop;
    for (const auto& file : files)
        if (file.starts_with("/usr/share/applications/") && file.ends_with(".desktop")) desktop.push_back(file);
    std::sort(desktop.begin(), desktop.end());

    DesktopEntry entry;
    std::string location;
    for (const auto& file : desktop) {
        if (auto read = read_desktop_entry(root / file.substr(1))) {
            entry = *read;
            location = program_folder(entry.exec, files);
            break;
        }
    }
    std::string name = entry.name;
    if (name.empty()) {
        const auto description = field(f, "Description");
        name = description.substr(0, description.find('\n'));
    }
    return fill_app_location(weft::Json{{"key", field(f, "Package")},
                                        {"name", name},
                                        {"version", field(f, "Version")},
                                        {"location", location},
                                        {"icon", entry.icon}});
}

}  // namespace

weft::Json installed_packages(const fs::path& root) {
    auto out = weft::Json::array();
    auto status = read_text(root / "var/lib/dpkg/status");
    if (!status) return out;
    for (const auto& f : paragraphs(*status))
        if (is_installed(f) && names_the_maker(f)) out.push_back(package_entry(root, f));
    return out;
}

weft::Json list_installed_apps() { return installed_packages("/"); }

}  // namespace tavro::dorvel
