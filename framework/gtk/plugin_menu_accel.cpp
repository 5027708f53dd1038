// Menu accelerators in the "CmdOrCtrl+Shift+S" form: modifiers, then one key, joined by "+".
#include <gdk/gdk.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "resources.hpp"

namespace weft::gtk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<unsigned> modifier(const std::string& m) {
    // "Cmd" has no key of its own here: like "CmdOrCtrl" it is Control.
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control" || m == "cmd" || m == "command")
        return GDK_CONTROL_MASK;
    if (m == "shift") return GDK_SHIFT_MASK;
    if (m == "alt" || m == "option") return GDK_MOD1_MASK;
    if (m == "super" || m == "meta") return GDK_SUPER_MASK;
    if (m == "altgr") return GDK_MOD5_MASK;
    return std::nullopt;
}

std::optional<unsigned> named_key(const std::string& k) {
    struct Named {
        const char* name;
        unsigned key;
    };
    static constexpr Named names[] = {
        {"space", GDK_KEY_space},        {"tab", GDK_KEY_Tab},           {"enter", GDK_KEY_Return},
        {"return", GDK_KEY_Return},      {"escape", GDK_KEY_Escape},     {"esc", GDK_KEY_Escape},
        {"backspace", GDK_KEY_BackSpace}, {"delete", GDK_KEY_Delete},    {"del", GDK_KEY_Delete},
        {"insert", GDK_KEY_Insert},      {"home", GDK_KEY_Home},         {"end", GDK_KEY_End},
        {"pageup", GDK_KEY_Page_Up},     {"pagedown", GDK_KEY_Page_Down}, {"up", GDK_KEY_Up},
        {"down", GDK_KEY_Down},          {"left", GDK_KEY_Left},         {"right", GDK_KEY_Right},
        {"arrowup", GDK_KEY_Up},         {"arrowdown", GDK_KEY_Down},    {"arrowleft", GDK_KEY_Left},
        {"arrowright", GDK_KEY_Right},   {"plus", GDK_KEY_plus},         {"minus", GDK_KEY_minus},
        {"comma", GDK_KEY_comma},        {"period", GDK_KEY_period},     {"slash", GDK_KEY_slash},
        {"backslash", GDK_KEY_backslash}, {"semicolon", GDK_KEY_semicolon}, {"quote", GDK_KEY_apostrophe},
        {"backquote", GDK_KEY_grave},    {"equal", GDK_KEY_equal},       {"bracketleft", GDK_KEY_bracketleft},
        {"bracketright", GDK_KEY_bracketright},
    };
    for (const auto& n : names)
        if (k == n.name) return n.key;
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < k.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(k[i]))) return std::nullopt;
            n = n * 10 + (k[i] - '0');
        }
        if (n >= 1 && n <= 24) return unsigned(GDK_KEY_F1 + n - 1);
    }
    return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(const std::string& text) {
    const auto bad = [&](const std::string& why) { return fail("invalid accelerator `" + text + "`: " + why); };
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto plus = text.find('+', start);
        // "Ctrl++" names the plus key: a "+" right after a separator is the key itself.
        if (plus == start && plus + 1 == text.size() && !parts.empty()) {
            parts.emplace_back("+");
            break;
        }
        std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (part.empty()) return bad("an empty part");
        parts.push_back(part);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    Accelerator acc;
    acc.text = text;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto m = modifier(lower(parts[i]));
        if (!m) return bad("`" + parts[i] + "` is not a modifier");
        acc.mods |= *m;
    }
    const std::string& key = parts.back();
    if (key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0]))) {
        acc.key = gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<unsigned char>(key[0])));
    } else if (auto named = named_key(lower(key))) {
        acc.key = *named;
    } else {
        return bad(modifier(lower(key)) ? "it has no key" : "`" + key + "` is not a key");
    }
    return acc;
}

}  // namespace weft::gtk
