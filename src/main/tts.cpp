#include "main/tts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <weft/arm.hpp>

#include "base/arm.hpp"
#include "base/text.hpp"
#include "platform/process.hpp"

namespace tavro {

namespace {

constexpr std::size_t kMaxSpokenScalars = 400;

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!is_white_space(next_scalar(text, i))) return false;
    return true;
}

void cancel_speech(const std::string& backend) { (void)platform::run_and_wait({backend, "-C"}); }

}  // namespace

std::optional<std::string> find_tts_backend() {
    platform::ProcessOptions quiet;
    quiet.discard_output = true;
    auto code = platform::run_and_wait({"which", "spd-say"}, quiet);
    if (code && *code == 0) return std::string("spd-say");
    return std::nullopt;
}

std::string tts_rate_text(float rate) {
    float r = std::clamp(rate, 0.1f, 2.0f);
    float v = std::round((r - 1.0f) * 100.0f);
    std::int32_t n = 0;
    if (std::isnan(v)) {
        n = 0;
    } else if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
        n = std::numeric_limits<std::int32_t>::max();
    } else if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
        n = std::numeric_limits<std::int32_t>::min();
    } else {
        n = static_cast<std::int32_t>(v);
    }
    return std::to_string(std::clamp<std::int32_t>(n, -100, 100));
}

std::string tts_lang_text(std::string_view lang) { return std::string(lang.substr(0, lang.find_first_of("-_"))); }

std::string_view tts_spoken_text(std::string_view text) {
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (scalars++ == kMaxSpokenScalars) return text.substr(0, i);
    }
    return text;
}

weft::Result<weft::Json> tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                   std::optional<float> rate) {
    auto backend = find_tts_backend();
    if (!backend) return weft::fail("no tts backend");
    std::string_view spoken = tts_spoken_text(text);
    if (blank(spoken)) return weft::Json(nullptr);

    cancel_speech(*backend);

    std::vector<std::string> argv{*backend, "-r", tts_rate_text(rate.value_or(1.0f))};
    if (lang) {
        argv.emplace_back("-l");
        argv.push_back(tts_lang_text(*lang));
    }
    // Ends the options: a text such as "-5 °C" must be spoken, not read as a switch.
    argv.emplace_back("--");
    argv.emplace_back(spoken);

    platform::ProcessOptions quiet;
    quiet.discard_output = true;
    auto started = platform::spawn_detached(argv, quiet);
    if (!started) return weft::fail(std::move(started).error());
    return weft::Json(nullptr);
}

void tts_stop() {
    if (auto backend = find_tts_backend()) cancel_speech(*backend);
}

bool tts_available() {
    static bool probed = false;
    static bool available = false;
    if (!probed) {
        available = find_tts_backend().has_value();
        probed = true;
    }
    return available;
}

void tts_speak_arm(weft::Request&& request) {
    weft::serve(request, tavro::os_key("text"), tavro::os_opt("lang"), weft::opt<float>("rate"),
                tts_speak);
}

void tts_stop_arm(weft::Request&& request) { weft::serve(request, tts_stop); }

void tts_available_arm(weft::Request&& request) { weft::serve(request, tts_available); }

}  // namespace tavro
