// The maker's installed desktop programs: on Windows the uninstall keys read through PowerShell, on
// Linux the package database.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <weft/invoke.hpp>

namespace tavro::dorvel {

// The PowerShell query (one line), matching the maker's name in Persian script and in Latin letters.
std::string installed_apps_script();

// The entries PowerShell printed: an array, or a single object made an array; anything else is
// an empty array. Leading byte-order marks and white space are ignored.
weft::Json parse_installed_apps(const std::string& output);

// An empty `location` taken from the icon reference's folder.
weft::Json fill_app_location(weft::Json entry);

// The PowerShell command line of the query.
std::vector<std::string> installed_apps_command();

// Packages installed under `root` (the system's "/") whose maintainer or package name names the
// maker in either script, read from dpkg's status file: "key" the package, "name" its desktop
// entry's Name (else the description's first line), "version" its version, "location" the folder
// of its desktop entry's program, "icon" the entry's Icon. An empty array when nothing is there.
weft::Json installed_packages(const std::filesystem::path& root);

// This system's list (never an error).
weft::Json list_installed_apps();

}  // namespace tavro::dorvel
