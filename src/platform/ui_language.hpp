// The user's interface language, from the locale environment.
#pragma once

#include <string>
#include <string_view>

namespace tavro::platform {

// The first non-empty of LANGUAGE's first ':' entry, LC_ALL, LC_MESSAGES and LANG ("" when none).
std::string ui_language();

// The language part of a locale text: everything before the first '_', '-', '.' or '@'
// ("fa_IR.UTF-8" -> "fa").
std::string_view primary_language(std::string_view locale);

}  // namespace tavro::platform
