// tavro_dorvel_installed: the maker's installed programs. The Windows form (the uninstall keys
// through PowerShell) is kept here as its command line and parser; this system's source is in
// installed_linux.cpp.
#include "dorvel/installed.hpp"

#include <glib.h>

#include <filesystem>
#include <tavro/product.hpp>
#include <weft/json_text.hpp>

#include "dorvel/arms.hpp"

namespace tavro::dorvel {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string valid_utf8(const std::string& bytes) {
    gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// The folder of a path, as the path's parent: none for an empty or a root path, the empty text
// for a bare file name.
std::optional<std::string> parent_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::filesystem::path p(path);
    if (path.empty() || !p.has_filename()) return std::nullopt;
    return p.parent_path().string();
}

}  // namespace

std::string installed_apps_script() {
    return "[Console]::OutputEncoding=[Text.Encoding]::UTF8; $r=@(); foreach($p in "
           "'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
           "'HKLM:\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
           "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'){ Get-ItemProperty $p "
           "-ErrorAction SilentlyContinue | Where-Object { ([string]$_.Publisher + ' ' + [string]$_.PSChildName) "
           "-match '" +
           std::string(product::maker_name_fa) +
           "|tavro' } | ForEach-Object { $r += [pscustomobject]@{key=[string]$_.PSChildName;"
           "name=[string]$_.DisplayName;version=$(if([string]$_.TavroVersion){[string]$_.TavroVersion}else{[string]"
           "$_.DisplayVersion});location=[string]$_.InstallLocation;icon=[string]$_.DisplayIcon} } }; "
           "ConvertTo-Json -InputObject @($r) -Compress";
}

weft::Json fill_app_location(weft::Json entry) {
    if (!entry.is_object()) return entry;
    auto location = entry.find("location");
    if (location != entry.end() && location->is_string() && !location->get_ref<const std::string&>().empty())
        return entry;
    auto icon = entry.find("icon");
    if (icon == entry.end() || !icon->is_string()) return entry;
    std::string path = icon->get<std::string>();
    const auto first = path.find_first_not_of('"');
    path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('"') - first + 1);
    path = path.substr(0, path.find(','));
    if (auto folder = parent_of(path)) entry["location"] = *folder;
    return entry;
}

weft::Json parse_installed_apps(const std::string& output) {
    std::string text = valid_utf8(output);
    while (text.starts_with(kBom)) text.erase(0, kBom.size());
    const auto begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return weft::Json::array();
    text = text.substr(begin, text.find_last_not_of(" \t\r\n\f\v") - begin + 1);

    auto read = weft::parse_outside_json(text);
    weft::Json parsed = read ? std::move(*read) : weft::Json();
    weft::Json out = weft::Json::array();
    if (parsed.is_array()) {
        for (auto& e : parsed) out.push_back(fill_app_location(std::move(e)));
    } else if (parsed.is_object()) {
        out.push_back(fill_app_location(std::move(parsed)));
    }
    return out;
}

std::vector<std::string> installed_apps_command() {
    return {"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
            installed_apps_script()};
}

void tavro_dorvel_installed_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, weft::resolver, [](weft::App app, weft::Resolver resolver) {
        weft::run_blocking<weft::Json>(app.runtime(), [] { return list_installed_apps(); },
                                       [resolver](std::optional<weft::Json> apps) {
                                           if (!apps) return resolver.reject("installed-apps task failed");
                                           resolver.resolve(*apps);
                                       });
        return weft::Deferred{};
    });
}

}  // namespace tavro::dorvel
