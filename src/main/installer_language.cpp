// The "reg" form of the installer language: its command line and the reading of its output.
#include "main/installer_language.hpp"

#include <glib.h>

#include <tavro/product.hpp>

namespace tavro {

std::optional<std::uint32_t> parse_u32_decimal(std::string_view word) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string language_code(std::uint32_t language_id) {
    switch (language_id & 0x3FF) {
    case 0x29: return "fa";
    case 0x09: return "en";
    case 0x01: return "ar";
    default: return "";
    }
}

namespace {

// The last white-space separated word of `out`, read as UTF-8 with invalid bytes replaced.
std::string last_word(const std::string& out) {
    gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
    const std::string text(valid);
    g_free(valid);
    std::size_t word_begin = 0, word_end = 0, begin = 0;
    bool in_word = false;
    for (const gchar* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        const auto pos = static_cast<std::size_t>(p - text.c_str());
        const bool space = g_unichar_isspace(g_utf8_get_char(p)) != 0;
        if (!space && !in_word) begin = pos;
        if (space && in_word) word_begin = begin, word_end = pos;
        in_word = !space;
    }
    if (in_word) word_begin = begin, word_end = text.size();
    return text.substr(word_begin, word_end - word_begin);
}

}  // namespace

std::vector<std::string> reg_query_command(std::string_view product, std::string_view candidate) {
    return {"reg", "query", "HKCU\\Software\\" + std::string(candidate) + "\\" + std::string(product), "/v",
            "Installer Language"};
}

std::optional<std::string> language_from_reg_output(const std::string& output) {
    auto number = parse_u32_decimal(last_word(output));
    if (!number) return std::nullopt;
    return language_code(*number);
}

std::vector<std::string> installer_language_candidates() {
    std::vector<std::string> candidates;
    const std::string_view id = product::identifier;
    if (auto first = id.find('.'); first != std::string_view::npos) {
        const auto rest = id.substr(first + 1);
        candidates.emplace_back(rest.substr(0, rest.find('.')));
    }
    return candidates;
}

std::string installer_language(std::string_view product, const std::vector<std::string>& candidates,
                               const RegQuery& query) {
    for (const auto& candidate : candidates) {
        auto out = query(reg_query_command(product, candidate));
        if (!out) continue;
        if (auto lang = language_from_reg_output(*out)) return *lang;
    }
    return "";
}

}  // namespace tavro
