// The maker's installed desktop programs, read from the uninstall keys through PowerShell.
#pragma once

#include <string>

#include <weft/invoke.hpp>

namespace tavro::dorvel {

// The PowerShell query (one line), matching the maker's name in Persian script and in Latin letters.
std::string installed_apps_script();

// The entries PowerShell printed: an array, or a single object made an array; anything else is
// an empty array. Leading byte-order marks and white space are ignored.
weft::Json parse_installed_apps(const std::string& output);

// An empty `location` taken from the icon reference's folder.
weft::Json fill_app_location(weft::Json entry);

// Runs the query; an empty array when PowerShell cannot run or prints nothing usable.
weft::Json list_installed_apps();

}  // namespace tavro::dorvel
