#include "dorvel/maker.hpp"

#include <glib.h>

#include <tavro/product.hpp>

namespace tavro::dorvel {

std::string unicode_lower(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* lower = g_utf8_strdown(valid, -1);
    std::string out(lower);
    g_free(lower);
    g_free(valid);
    return out;
}

bool names_the_maker(const std::string& text) {
    const auto lower = unicode_lower(text);
    return lower.find("tavro") != std::string::npos || lower.find(product::maker_name_fa) != std::string::npos;
}

}  // namespace tavro::dorvel
