#include "file_manager/text.hpp"

#include <glib.h>


namespace tavro::file_manager {

std::string lower(std::string_view text) {
    // ASCII runs are mapped here and only the other runs by GLib, so a Turkish or Azeri locale
    // (whose GLib rules map "I" to a dotless i) cannot change an ASCII name or extension.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        gchar* mapped = g_utf8_strdown(text.data() + i, static_cast<gssize>(end - i));
        out += mapped;
        g_free(mapped);
        i = end;
    }
    return out;
}

}  // namespace tavro::file_manager
