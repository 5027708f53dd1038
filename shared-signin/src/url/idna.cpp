#include "url/idna.hpp"

#include <idn2.h>

#include <cstdint>
#include <string_view>

#include "url/encode.hpp"

namespace tavro::url::detail {
namespace {

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

bool is_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// What in a domain makes libidn2's two modes, or one label against the whole name, differ.
struct Traits {
    bool deviation = false;  // U+00DF, U+03C2, ZWNJ, ZWJ: transitional processing maps them
    bool rtl = false;        // right-to-left text: the bidi rule then applies across all labels
};

Traits traits_of(std::string_view utf8) {
    Traits t;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        t.deviation = t.deviation || cp == 0xDF || cp == 0x3C2 || cp == 0x200C || cp == 0x200D;
        t.rtl = t.rtl || (cp >= 0x590 && cp <= 0x8FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
                (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
                (cp >= 0x1E800 && cp <= 0x1EFFF);
    }
    return t;
}

// The traits of a converted name, A-labels decoded (they hide their characters from traits_of).
Traits traits_of_converted(const char* ascii) {
    char* decoded = nullptr;
    Traits t{true, true};
    if (idn2_to_unicode_8z8z(ascii, &decoded, 0) == IDN2_OK) t = traits_of(decoded);
    idn2_free(decoded);
    return t;
}

// libidn2 in non-transitional mode, returning its result code.
//
// That mode also applies IDNA2008's DISALLOWED list, which refuses symbols UTS #46 accepts (U+2603,
// emoji). Transitional mode checks UTS #46 validity only, but maps the deviation characters and
// skips the bidi and joiner rules; with none of those characters and no right-to-left text both
// modes agree, so its answer stands.
int library_to_ascii(const std::string& in, std::string& out) {
    char* converted = nullptr;
    int rc = idn2_to_ascii_8z(in.c_str(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc == IDN2_DISALLOWED) {
        const Traits t = traits_of(in);
        if (!t.deviation && !t.rtl) {
            rc = idn2_to_ascii_8z(in.c_str(), &converted, IDN2_TRANSITIONAL | IDN2_NFC_INPUT);
            if (rc == IDN2_OK) {
                const Traits c = traits_of_converted(converted);
                if (c.deviation || c.rtl) rc = IDN2_DISALLOWED;
            }
        }
    }
    if (rc == IDN2_OK) out.assign(converted);
    idn2_free(converted);
    return rc;
}

// libidn2 also applies the hyphen and DNS length rules, which URLs leave off. Without right-to-left
// text (whose bidi rule spans labels) the labels can be converted one by one: ASCII labels stand as
// they are, and only the others go through the library, which then still judges each on its own.
int by_label(std::string domain, std::string& out) {
    if (traits_of(domain).rtl) return IDN2_BIDI;
    // The ideographic and full-width full stops separate labels like '.'.
    for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"})
        for (std::size_t at; (at = domain.find(dot)) != std::string::npos;) domain.replace(at, dot.size(), ".");
    out.clear();
    for (std::size_t start = 0;;) {
        std::size_t dot = domain.find('.', start);
        const std::string label = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (is_ascii(label) && !starts_with_xn(label)) {
            out += label;
        } else {
            std::string part;
            if (int rc = library_to_ascii(label, part); rc != IDN2_OK) return rc;
            if (traits_of_converted(part.c_str()).rtl) return IDN2_BIDI;
            out += part;
        }
        if (dot == std::string::npos) break;
        out.push_back('.');
        start = dot + 1;
    }
    return IDN2_OK;
}

}  // namespace

bool domain_to_ascii(std::string& domain) {
    bool punycode = false;
    const bool ascii = is_ascii(domain);
    for (std::size_t start = 0; ascii && !punycode && start <= domain.size();) {
        std::size_t dot = domain.find('.', start);
        if (dot == std::string::npos) dot = domain.size();
        punycode = starts_with_xn(std::string_view(domain).substr(start, dot - start));
        start = dot + 1;
    }
    for (char& c : domain) c = to_lower(c);
    // An ASCII name without A-labels only needs lower-casing; the rest goes through libidn2.
    if (!ascii || punycode) {
        // Characters that fail anyway must not reach the library (and a NUL would cut the input short).
        for (unsigned char c : domain)
            if (c < 0x80 && forbidden_domain(c)) return false;
        std::string converted;
        int rc = library_to_ascii(domain, converted);
        if (rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND || rc == IDN2_TOO_BIG_LABEL ||
            rc == IDN2_TOO_BIG_DOMAIN)
            rc = by_label(domain, converted);
        if (rc != IDN2_OK) return false;
        domain = std::move(converted);
    }
    if (domain.empty()) return false;
    for (unsigned char c : domain)
        if (forbidden_domain(c)) return false;
    return true;
}

}  // namespace tavro::url::detail
