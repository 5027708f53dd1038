// The basic URL parser: a state machine over the input's bytes (UTF-8), building the
// components, then one serialisation into Url::href_ with offsets for the getters.
#include <cstdint>
#include <limits>

#include "url/encode.hpp"
#include "url/host.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace tavro::url {
namespace {

using namespace detail;

enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash,
    FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

constexpr int kEof = -1;

// Default port of a special scheme, 0 for "file", -1 for a non-special scheme.
int special_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    if (scheme == "file") return 0;
    return -1;
}

bool is_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool starts_with_drive_letter(std::string_view s) {
    return s.size() >= 2 && is_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool is_dot2e(std::string_view s) { return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e'; }
bool is_single_dot(std::string_view s) { return s == "." || is_dot2e(s); }
bool is_double_dot(std::string_view s) {
    if (s == "..") return true;
    if (s.size() == 4) return (s[0] == '.' && is_dot2e(s.substr(1))) || (s[3] == '.' && is_dot2e(s.substr(0, 3)));
    return s.size() == 6 && is_dot2e(s.substr(0, 3)) && is_dot2e(s.substr(3));
}

// Appends the bytes from p that need no encoding and end nothing in one go, else encodes the byte
// at p; leaves p on the last byte taken.
template <class Stop>
void take(std::string& out, std::string_view in, std::ptrdiff_t& p, EncodeSet set, Stop stop) {
    std::ptrdiff_t q = p;
    const auto n = static_cast<std::ptrdiff_t>(in.size());
    while (q < n && !in_set(static_cast<unsigned char>(in[q]), set) && !stop(in[q])) ++q;
    if (q == p) {
        append_encoded(out, static_cast<unsigned char>(in[p]), set);
    } else {
        out.append(in.data() + p, static_cast<std::size_t>(q - p));
        p = q - 1;
    }
}

// Trims leading/trailing C0 controls and spaces, drops tabs and newlines, repairs invalid UTF-8.
std::string_view clean_input(std::string_view in, std::string& storage) {
    while (!in.empty() && static_cast<unsigned char>(in.front()) <= 0x20) in.remove_prefix(1);
    while (!in.empty() && static_cast<unsigned char>(in.back()) <= 0x20) in.remove_suffix(1);
    unsigned seen = 0;  // bit 0: a tab or newline, bit 1: a non-ASCII byte
    for (char c : in) {
        const auto b = static_cast<unsigned char>(c);
        seen |= (b >> 6) & 2;
        seen |= (b == '\t') | (b == '\n') | (b == '\r');
    }
    const bool strip = seen & 1;
    const bool repair = (seen & 2) && !utf8_valid(in);
    if (!strip && !repair) return in;
    std::string stripped;
    if (strip) {
        stripped.reserve(in.size());
        for (char c : in)
            if (c != '\t' && c != '\n' && c != '\r') stripped.push_back(c);
        in = stripped;
    }
    if (repair) {
        storage.clear();
        utf8_append_replacing(storage, in);
    } else {
        storage = std::move(stripped);
    }
    return storage;
}

}  // namespace

class Parser {
public:
    static std::optional<Url> run(std::string_view input, const Url* base);

private:
    struct Parts {
        std::string scheme, username, password, host, path, query, fragment;
        std::optional<std::uint16_t> port;
        bool special = false, has_host = false, opaque = false, has_query = false, has_fragment = false;
    };

    static void shorten(Parts& u) {
        if (u.scheme == "file" && u.path.size() == 3 && is_alpha(u.path[1]) && u.path[2] == ':') return;
        std::size_t slash = u.path.rfind('/');
        if (slash != std::string::npos) u.path.resize(slash);
    }
    static void copy_authority(Parts& u, const Url& base) {
        u.username = base.username();
        u.password = base.password();
        u.has_host = base.has_host_;
        if (auto h = base.host()) u.host = *h;
        u.port = base.port();
    }
    static void copy_query(Parts& u, const Url& base) {
        auto q = base.query();
        u.has_query = q.has_value();
        u.query = q.value_or("");
    }
    static std::optional<Url> build(const Parts& u);
};

std::optional<Url> Parser::run(std::string_view raw, const Url* base) {
    std::string storage;
    const std::string_view in = clean_input(raw, storage);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in.size());
    auto at = [&](std::ptrdiff_t i) -> int { return i < n ? static_cast<unsigned char>(in[i]) : kEof; };

    Parts u;
    State state = State::SchemeStart;
    std::ptrdiff_t p = 0;
    std::ptrdiff_t start = 0;  // where the current authority, host or port text begins
    bool at_sign = false, password_seen = false, brackets = false;
    bool segment_open = false;
    std::size_t segment = 0;  // where the current path segment begins in u.path

    auto begin_query = [&] {
        u.has_query = true;
        u.query.clear();
        state = State::Query;
    };
    auto begin_fragment = [&] {
        u.has_fragment = true;
        state = State::Fragment;
    };

    for (;;) {
        const int c = at(p);
        switch (state) {
        case State::SchemeStart:
            if (is_alpha(c)) {
                u.scheme.push_back(to_lower(static_cast<char>(c)));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                --p;
            }
            break;

        case State::Scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                u.scheme.push_back(to_lower(static_cast<char>(c)));
            } else if (c == ':') {
                u.special = special_port(u.scheme) >= 0;
                if (u.scheme == "file") {
                    state = State::File;
                } else if (u.special && base && base->scheme() == u.scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (u.special) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(p + 1) == '/') {
                    state = State::PathOrAuthority;
                    ++p;
                } else {
                    u.opaque = true;
                    state = State::OpaquePath;
                }
            } else {
                u.scheme.clear();
                state = State::NoScheme;
                p = -1;
            }
            break;

        case State::NoScheme:
            if (!base || (base->has_opaque_path() && c != '#')) return std::nullopt;
            if (base->has_opaque_path()) {
                u.scheme = base->scheme();
                u.special = base->is_special();
                u.path = base->pathname();
                u.opaque = true;
                copy_query(u, *base);
                begin_fragment();
            } else {
                state = base->scheme() == "file" ? State::File : State::Relative;
                --p;
            }
            break;

        case State::SpecialRelativeOrAuthority:
            if (c == '/' && at(p + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++p;
            } else {
                state = State::Relative;
                --p;
            }
            break;

        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
                start = p + 1;
            } else {
                state = State::Path;
                --p;
            }
            break;

        case State::Relative:
            u.scheme = base->scheme();
            u.special = base->is_special();
            if (c == '/' || (u.special && c == '\\')) {
                state = State::RelativeSlash;
            } else {
                copy_authority(u, *base);
                u.path = base->pathname();
                copy_query(u, *base);
                if (c == '?') {
                    begin_query();
                } else if (c == '#') {
                    begin_fragment();
                } else if (c != kEof) {
                    u.has_query = false;
                    u.query.clear();
                    shorten(u);
                    state = State::Path;
                    --p;
                }
            }
            break;

        case State::RelativeSlash:
            if (u.special && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
                start = p + 1;
            } else {
                copy_authority(u, *base);
                state = State::Path;
                --p;
            }
            break;

        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && at(p + 1) == '/')
                ++p;
            else
                --p;
            break;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                start = p;
                --p;
            }
            break;

        case State::Authority:
            if (c == '@') {
                if (at_sign) (password_seen ? u.password : u.username) += "%40";
                at_sign = true;
                for (std::ptrdiff_t i = start; i < p; ++i) {
                    auto ch = static_cast<unsigned char>(in[i]);
                    if (ch == ':' && !password_seen) {
                        password_seen = true;
                        continue;
                    }
                    append_encoded(password_seen ? u.password : u.username, ch, kUserinfo);
                }
                start = p + 1;
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (u.special && c == '\\')) {
                if (at_sign && start == p) return std::nullopt;
                p = start - 1;
                state = State::Host;
            }
            break;

        case State::Host:
            if (c == ':' && !brackets) {
                if (p == start) return std::nullopt;
                if (!parse_host(in.substr(start, p - start), !u.special, u.host)) return std::nullopt;
                u.has_host = true;
                state = State::Port;
                start = p + 1;
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (u.special && c == '\\')) {
                if (u.special && p == start) return std::nullopt;
                if (!parse_host(in.substr(start, p - start), !u.special, u.host)) return std::nullopt;
                u.has_host = true;
                state = State::PathStart;
                --p;
            } else if (c == '[') {
                brackets = true;
            } else if (c == ']') {
                brackets = false;
            }
            break;

        case State::Port:
            if (is_digit(c)) break;
            if (c == kEof || c == '/' || c == '?' || c == '#' || (u.special && c == '\\')) {
                if (p > start) {
                    std::uint32_t port = 0;
                    for (std::ptrdiff_t i = start; i < p; ++i) {
                        port = port * 10 + static_cast<std::uint32_t>(in[i] - '0');
                        if (port > 65535) return std::nullopt;
                    }
                    if (static_cast<int>(port) != special_port(u.scheme)) u.port = static_cast<std::uint16_t>(port);
                }
                state = State::PathStart;
                --p;
            } else {
                return std::nullopt;
            }
            break;

        case State::File:
            u.scheme = "file";
            u.special = true;
            u.has_host = true;
            u.host.clear();
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else if (base && base->scheme() == "file") {
                u.host = base->host().value_or("");
                u.path = base->pathname();
                copy_query(u, *base);
                if (c == '?') {
                    begin_query();
                } else if (c == '#') {
                    begin_fragment();
                } else if (c != kEof) {
                    u.has_query = false;
                    u.query.clear();
                    if (!starts_with_drive_letter(in.substr(p)))
                        shorten(u);
                    else
                        u.path.clear();
                    state = State::Path;
                    --p;
                }
            } else {
                state = State::Path;
                --p;
            }
            break;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
                start = p + 1;
            } else {
                if (base && base->scheme() == "file") {
                    u.host = base->host().value_or("");
                    std::string_view bp = base->pathname();
                    if (!starts_with_drive_letter(in.substr(std::min(p, n))) && bp.size() >= 3 &&
                        (bp.size() == 3 || bp[3] == '/') && is_alpha(bp[1]) && bp[2] == ':')
                        u.path = bp.substr(0, 3);
                }
                state = State::Path;
                --p;
            }
            break;

        case State::FileHost:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                std::string_view buffer = in.substr(start, p - start);
                --p;
                if (is_drive_letter(buffer)) {
                    // The "host" was a drive letter: it starts the path instead.
                    u.path.push_back('/');
                    segment = u.path.size();
                    u.path.append(buffer);
                    segment_open = true;
                    state = State::Path;
                } else if (buffer.empty()) {
                    state = State::PathStart;
                } else {
                    if (!parse_host(buffer, false, u.host)) return std::nullopt;
                    if (u.host == "localhost") u.host.clear();
                    state = State::PathStart;
                }
            }
            break;

        case State::PathStart:
            if (u.special) {
                state = State::Path;
                if (c != '/' && c != '\\') --p;
            } else if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            } else if (c != kEof) {
                state = State::Path;
                if (c != '/') --p;
            }
            break;

        case State::Path: {
            if (!segment_open) {
                u.path.push_back('/');
                segment = u.path.size();
                segment_open = true;
            }
            const bool slash = c == '/' || (u.special && c == '\\');
            if (c == kEof || slash || c == '?' || c == '#') {
                std::string_view seg = std::string_view(u.path).substr(segment);
                if (is_double_dot(seg)) {
                    u.path.resize(segment - 1);
                    shorten(u);
                    if (!slash) u.path.push_back('/');
                } else if (is_single_dot(seg)) {
                    u.path.resize(segment - 1);
                    if (!slash) u.path.push_back('/');
                } else if (segment == 1 && u.scheme == "file" && is_drive_letter(seg)) {
                    u.path[segment + 1] = ':';
                }
                segment_open = false;
                if (c == '?')
                    begin_query();
                else if (c == '#')
                    begin_fragment();
            } else {
                const bool special = u.special;
                take(u.path, in, p, kPath, [special](char ch) { return ch == '/' || (special && ch == '\\'); });
            }
            break;
        }

        case State::OpaquePath:
            if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            } else if (c == ' ') {
                // A space right before the query or fragment is encoded so the path keeps it.
                const int next = at(p + 1);
                u.path += (next == '?' || next == '#') ? "%20" : " ";
            } else if (c != kEof) {
                take(u.path, in, p, kC0Control, [](char ch) { return ch == '?' || ch == '#' || ch == ' '; });
            }
            break;

        case State::Query:
            if (c == '#')
                begin_fragment();
            else if (c != kEof)
                take(u.query, in, p, u.special ? kSpecialQuery : kQuery, [](char ch) { return ch == '#'; });
            break;

        case State::Fragment:
            if (c != kEof) take(u.fragment, in, p, kFragment, [](char) { return false; });
            break;
        }
        if (p >= n) break;
        ++p;
    }
    return build(u);
}

std::optional<Url> Parser::build(const Parts& u) {
    Url url;
    std::string& h = url.href_;
    h.reserve(u.scheme.size() + u.username.size() + u.password.size() + u.host.size() + u.path.size() +
              u.query.size() + u.fragment.size() + 16);
    auto pos = [&h] { return static_cast<std::uint32_t>(h.size()); };
    h = u.scheme;
    url.scheme_end_ = pos();
    h.push_back(':');
    if (u.has_host) {
        h += "//";
        url.username_start_ = pos();
        h += u.username;
        url.username_end_ = url.password_start_ = url.password_end_ = pos();
        if (!u.password.empty()) {
            h.push_back(':');
            url.password_start_ = pos();
            h += u.password;
            url.password_end_ = pos();
        }
        if (!u.username.empty() || !u.password.empty()) h.push_back('@');
        url.host_start_ = pos();
        h += u.host;
        url.host_end_ = pos();
        if (u.port) {
            h.push_back(':');
            h += std::to_string(*u.port);
        }
    } else {
        url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = url.host_start_ =
            url.host_end_ = pos();
        // Keeps "//" at the start of the path from reading as an authority.
        if (!u.opaque && u.path.size() > 1 && u.path[0] == '/' && u.path[1] == '/') h += "/.";
    }
    url.path_start_ = pos();
    h += u.path;
    url.path_end_ = pos();
    if (u.has_query) {
        h.push_back('?');
        h += u.query;
    }
    url.query_end_ = pos();
    if (u.has_fragment) {
        h.push_back('#');
        h += u.fragment;
    }
    if (h.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    url.port_ = u.port;
    url.has_host_ = u.has_host;
    url.has_query_ = u.has_query;
    url.has_fragment_ = u.has_fragment;
    url.opaque_path_ = u.opaque;
    url.special_ = u.special;
    return url;
}

std::optional<Url> parse(std::string_view input, const Url* base) { return Parser::run(input, base); }

}  // namespace tavro::url
