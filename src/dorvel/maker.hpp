// Recognising the maker's programs by name, in either of its scripts.
#pragma once

#include <string>

namespace tavro::dorvel {

// Full Unicode lower case of the text (invalid bytes as U+FFFD).
std::string unicode_lower(const std::string& text);

// True when the text names the maker, in Latin letters or in Persian script, in any case.
bool names_the_maker(const std::string& text);

}  // namespace tavro::dorvel
