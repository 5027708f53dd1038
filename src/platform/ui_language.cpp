#include "platform/ui_language.hpp"

#include <cstdlib>

namespace tavro::platform {

namespace {

std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

}  // namespace

std::string ui_language() {
    std::string_view language = env("LANGUAGE");
    language = language.substr(0, language.find(':'));
    if (!language.empty()) return std::string(language);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string_view v = env(name);
        if (!v.empty()) return std::string(v);
    }
    return {};
}

std::string_view primary_language(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_-.@"));
}

}  // namespace tavro::platform
