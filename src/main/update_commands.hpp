// The shell's own update: the installer in chunks with a progress event per chunk, then its start
// and the exit shortly after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <weft/app.hpp>

#include "base/arm.hpp"
#include "dorvel/download_slot.hpp"

namespace tavro {

void tavro_update_begin_arm(weft::Request&& request);
void tavro_update_chunk_arm(weft::Request&& request);
void tavro_update_install_arm(weft::Request&& request);

inline constexpr std::string_view update_progress_event = "tavro://update-progress";

// -1 without a total; else received/total in percent, rounded half away from zero, at most 100.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// The event's payload with its keys in this order: "received", "total", "percent".
std::string update_progress_json(std::uint64_t received, std::uint64_t total, std::int32_t percent);

// How the received update starts: cmd for ".exe"/".msi", the file itself for ".appimage", else
// xdg-open.
std::vector<std::string> update_command(const std::filesystem::path& path);

// The update's check and start; `start_exit` then starts the exit thread (its error is the
// answer). Answers the installer's path.
weft::Result<std::string> install_update(UpdateSlot& slot, const std::function<weft::Status()>& start_exit);

// Body of the exit thread: 0.9 s, then the event loop is asked to end with 0; when the request
// cannot reach the loop, the process ends at once with 0.
void exit_after_update(weft::App app);

}  // namespace tavro
