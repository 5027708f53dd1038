// The sampler's nvidia-smi passes and the number reader both GPU passes share.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "system_monitor/gpu.hpp"
#include "system_monitor/snapshot.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

// Plain ASCII comparison, so the answer does not depend on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only s is folded, and only its ASCII letters; word must be given in lower case.
bool equals_lower(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != word[i]) return false;
    }
    return true;
}

// sign? (digits "." digits? | "." digits | digits) (("e"|"E") sign? digits)?
bool is_decimal(std::string_view s) {
    // Checked before strtod_l, which alone would also take hexadecimal text and would stop quietly
    // at trailing characters. "12.", ".5" and "1e-3" pass.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t whole = 0, fraction = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++whole;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++fraction;
    }
    // Refuses the empty text, a lone sign and a lone point.
    if (whole + fraction == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
        // An exponent mark needs at least one digit, so "1e" and "1e+" are refused.
        if (exponent == 0) return false;
    }
    // All of the text must be used up: "12 MiB" stops at the space and is refused.
    return i == s.size();
}

locale_t c_locale() {
    // Made once, at the first call, and kept for the life of the process. With it the point is the
    // decimal sign whatever locale the process has set; under a comma locale plain strtod would
    // read "3.5" as 3.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Covers both a column that is absent and one that holds no number, such as "[N/A]".
double field_or(const std::vector<std::string_view>& fields, std::size_t i, double otherwise) {
    if (i >= fields.size()) return otherwise;
    return parse_f64_trimmed(fields[i]).value_or(otherwise);
}

}  // namespace

std::optional<double> parse_f64_trimmed(std::string_view text) {
    const std::string_view s = trim_ws(text);
    // The sign is cut from word only; s keeps it for the decimal check and the conversion below.
    std::string_view word = s;
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    // The words are tried first, because is_decimal would refuse them.
    if (equals_lower(word, "inf") || equals_lower(word, "infinity")) return negative ? -INFINITY : INFINITY;
    if (equals_lower(word, "nan")) return negative ? -NAN : NAN;
    if (!is_decimal(s)) return std::nullopt;
    // strtod_l needs a terminating zero, which a string_view does not promise.
    const std::string copy(s);
    return strtod_l(copy.c_str(), nullptr, c_locale());  // out of range: infinity or zero
}

// The columns are read by position, in the order of the --query-gpu list in gpu_cycle; a change
// there must be made here too.
void nvidia_pass(const std::string& output, weft::Json& gpus) {
    for (std::string_view line : split_lines(output)) {
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            fields.push_back(trim_ws(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        // Columns 5 to 7 are indexed directly below, so a shorter line must stop here. The encoder
        // and decoder, columns 8 and 9, go through field_or and may be absent.
        if (fields.size() < 8) continue;
        const double util = field_or(fields, 2, 0);
        // An unreadable temperature stays null, where the other figures fall back to 0, so that it
        // is not shown as a real zero.
        const auto temp = parse_f64_trimmed(fields[5]);
        // Memory arrives in MiB and is stored in bytes, as the counters' figures are: 8192 becomes
        // 8589934592.
        gpus.push_back({
            {"ded_total", finite_or_null(field_or(fields, 4, 0) * 1048576.0)},
            {"ded_used", finite_or_null(field_or(fields, 3, 0) * 1048576.0)},
            {"driver", std::string(fields[6])},
            {"engines",
             {{"3D", finite_or_null(util)},
              {"VideoDecode", finite_or_null(field_or(fields, 9, 0))},
              {"VideoEncode", finite_or_null(field_or(fields, 8, 0))}}},
            {"id", "nv" + std::string(fields[0])},
            {"location", std::string(fields[7])},
            {"name", std::string(fields[1])},
            {"temp", temp ? finite_or_null(*temp) : weft::Json(nullptr)},
            {"util", finite_or_null(util)},
            {"vendor", "nvidia"},
        });
    }
}

void nvidia_process_pass(const std::string& output, weft::Json& procs) {
    for (std::string_view line : split_lines(output)) {
        // The lines that start with # are the monitor's column headings.
        if (!line.empty() && line.front() == '#') continue;
        auto fields = split_ws(line);
        if (fields.size() < 4) continue;
        auto pid = parse_u32(fields[1]);
        auto sm = parse_f64_trimmed(fields[3]);
        // An idle GPU prints dashes in place of the process and its figures; such a line is
        // skipped.
        if (!pid || !sm) continue;
        const std::string key = std::to_string(*pid);
        // A process on two GPUs has two lines, and the larger figure is kept: 20 and then 35 leave
        // 35.
        double before = 0;
        if (auto it = procs.find(key); it != procs.end() && it->is_number()) before = it->get<double>();
        // The larger wins; NaN loses to any number.
        const double value = std::fmax(before, *sm);
        procs[key] = finite_or_null(value);
    }
}

}  // namespace tavro::system_monitor
