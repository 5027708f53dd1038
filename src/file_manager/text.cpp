#include "file_manager/text.hpp"

#include <glib.h>

#include <algorithm>

namespace tavro::file_manager {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at s[i], or 0 with `bad` set to the bytes of the
// maximal invalid subpart.
std::size_t sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        auto c = static_cast<unsigned char>(s[i + k]);
        if (c < lo || c > hi) {
            bad = k;
            return 0;
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_text(std::string_view bytes) {
    if (ascii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out += bytes[i++];
            continue;
        }
        std::size_t bad = 0;
        std::size_t n = sequence(bytes, i, bad);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
    return out;
}

std::string lower(std::string_view text) {
    if (ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // GLib stops at a NUL, so each NUL-free run is mapped on its own.
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\0', start);
        std::string_view run = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!run.empty()) {
            gchar* mapped = g_utf8_strdown(run.data(), static_cast<gssize>(run.size()));
            out += mapped;
            g_free(mapped);
        }
        if (end == std::string_view::npos) break;
        out += '\0';
        start = end + 1;
    }
    return out;
}

}  // namespace tavro::file_manager
