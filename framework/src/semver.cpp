// Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH[-PRE][+BUILD].
#include <limits>

#include "weft/context.hpp"

namespace weft {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// One numeric part: digits only, no leading zero (except "0" itself), within 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
    // An empty part comes from input such as "1..3".
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
    std::uint64_t n = 0;
    for (char c : s) {
        if (!is_digit(c)) return false;
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so n * 10 + d cannot wrap. With n at 1844674407370955161, the
        // digit 5 gives exactly the 64-bit maximum and passes, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        n = n * 10 + d;
    }
    out = n;
    return true;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones of a pre-release carry no leading zero.
bool valid_identifiers(std::string_view s, bool pre) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find('.', start);
        std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Also catches a trailing dot: for "a." the next start equals the size, and substr there
        // gives an empty view.
        if (id.empty()) return false;
        bool numeric = true;
        for (char c : id) {
            if (!is_ident_char(c)) return false;
            numeric = numeric && is_digit(c);
        }
        // "01" fails as a pre-release but passes as build metadata; "0a" passes in both, as it is
        // not numeric.
        if (pre && numeric && id.size() > 1 && id[0] == '0') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    auto bad = [&](std::string_view why) {
        return fail("invalid version `" + std::string(text) + "`: " + std::string(why));
    };
    std::string_view rest = text;
    SemVer v;
    // The build is cut off before the dash is looked for, since it may hold dashes itself:
    // "1.0.0+a-b" has no pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        std::string_view build = rest.substr(plus + 1);
        if (!valid_identifiers(build, false)) return bad("invalid build metadata");
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    // The first dash splits, so "1.0.0-x-y" has the pre-release "x-y".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        std::string_view pre = rest.substr(dash + 1);
        if (!valid_identifiers(pre, true)) return bad("invalid pre-release");
        v.pre = std::string(pre);
        rest = rest.substr(0, dash);
    }
    std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = rest.find('.');
        if ((i < 2) != (dot != std::string_view::npos)) return bad("expected MAJOR.MINOR.PATCH");
        std::string_view num = rest.substr(0, dot);
        if (!parse_number(num, *parts[i])) return bad("invalid number `" + std::string(num) + "`");
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    return v;
}

// Puts back the '-' and '+' that parse strips. An empty field means an absent part, as parse
// refuses "1.0.0-".
std::string SemVer::to_string() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) out += "-" + pre;
    if (!build.empty()) out += "+" + build;
    return out;
}

}  // namespace weft
