#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "url/encode.hpp"
#include "url/idna.hpp"
#include "url/utf8.hpp"

namespace tavro::url::detail {
namespace {

// ---- IPv4 ----

// One dotted part: decimal, "0x" hex or leading-zero octal. Values past 2^32 saturate.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] | 0x20) == 'x') {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t v = 0;
    for (char ch : s) {
        int d;
        if (radix == 16 && is_hex(ch))
            d = hex_value(ch);
        else if (is_digit(ch) && ch - '0' < radix)
            d = ch - '0';
        else
            return std::nullopt;
        v = v * radix + d;
        if (v > (std::uint64_t{1} << 40)) v = std::uint64_t{1} << 40;
    }
    return v;
}

bool ends_in_a_number(std::string_view s) {
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    std::size_t dot = s.rfind('.');
    std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
    if (last.empty()) return false;
    bool digits = true;
    for (char ch : last) digits = digits && is_digit(ch);
    return digits || parse_ipv4_number(last).has_value();
}

bool parse_ipv4(std::string_view s, std::string& out) {
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    while (true) {
        std::size_t dot = s.find('.');
        if (count == 4) return false;
        auto n = parse_ipv4_number(s.substr(0, dot));
        if (!n) return false;
        numbers[count++] = *n;
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return false;
    if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return false;
    std::uint64_t v = numbers[count - 1];
    for (std::size_t i = 0; i + 1 < count; ++i) v += numbers[i] << (8 * (3 - i));
    out.clear();
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((v >> shift) & 0xFF);
        if (shift) out.push_back('.');
    }
    return true;
}

// ---- IPv6 ----

bool parse_ipv6(std::string_view s, std::string& out) {
    std::array<std::uint16_t, 8> a{};
    int piece = 0, compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return false;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return false;
        if (at(p) == ':') {
            if (compress != -1) return false;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + hex_value(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return false;
            p -= length;
            if (piece > 6) return false;
            int seen = 0;
            while (at(p) != -1) {
                int part = -1;
                if (seen > 0) {
                    if (at(p) == '.' && seen < 4)
                        ++p;
                    else
                        return false;
                }
                if (!is_digit(at(p))) return false;
                while (is_digit(at(p))) {
                    int d = at(p) - '0';
                    if (part == -1)
                        part = d;
                    else if (part == 0)
                        return false;
                    else
                        part = part * 10 + d;
                    if (part > 255) return false;
                    ++p;
                }
                a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + part);
                ++seen;
                if (seen == 2 || seen == 4) ++piece;
            }
            if (seen != 4) return false;
            break;
        } else if (at(p) == ':') {
            ++p;
            if (at(p) == -1) return false;
        } else if (at(p) != -1) {
            return false;
        }
        a[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(a[piece], a[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return false;
    }

    // Serialise, compressing the first longest run of two or more zero pieces.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && a[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.assign(1, '[');
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        bool lead = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int d = (a[i] >> shift) & 15;
            if (d == 0 && lead && shift) continue;
            lead = false;
            out.push_back(kHex[d]);
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return true;
}

// ---- domains ----

// Percent-decodes, then decodes UTF-8 (invalid sequences become U+FFFD); the result is UTF-8.
std::string decode_domain(std::string_view in) {
    std::string bytes;
    bytes.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
            bytes.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            i += 2;
        } else {
            bytes.push_back(in[i]);
        }
    }
    if (utf8_valid(bytes)) return bytes;
    std::string out;
    utf8_append_replacing(out, bytes);
    return out;
}

}  // namespace

bool parse_host(std::string_view input, bool opaque, std::string& out) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return false;
        return parse_ipv6(input.substr(1, input.size() - 2), out);
    }
    if (opaque) {
        for (unsigned char c : input)
            if (forbidden_host(c)) return false;
        out.clear();
        append_encoded(out, input, kC0Control);
        return true;
    }
    std::string domain = decode_domain(input);
    if (!domain_to_ascii(domain)) return false;
    if (ends_in_a_number(domain)) return parse_ipv4(domain, out);
    out = std::move(domain);
    return true;
}

}  // namespace tavro::url::detail
