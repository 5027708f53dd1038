// Text to speech through the system's speech program ("spd-say").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <weft/invoke.hpp>

namespace tavro {

// "spd-say" when `which spd-say` exits with 0, else nothing.
std::optional<std::string> find_tts_backend();

// The speech rate argument: rate clamped to 0.1..2.0, as -100..100 around 1.0 ("0", "-50", "100").
std::string tts_rate_text(float rate);
// The language argument: `lang` up to its first '-' or '_' ("fa-IR" -> "fa").
std::string tts_lang_text(std::string_view lang);
// The first 400 Unicode scalar values of a UTF-8 text.
std::string_view tts_spoken_text(std::string_view text);

weft::Result<weft::Json> tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                   std::optional<float> rate);
void tts_stop();
// Probed once per process, on the event-loop thread.
bool tts_available();

void tts_speak_arm(weft::Request&& request);
void tts_stop_arm(weft::Request&& request);
void tts_available_arm(weft::Request&& request);

}  // namespace tavro
