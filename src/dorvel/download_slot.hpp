// The two installer transfer slots: the self-update's and the app catalog's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/state_guard.hpp"

namespace tavro {

// One chunked installer transfer. Idle while `path` is empty.
struct Download {
    std::optional<std::filesystem::path> path;
    std::uint64_t total = 0;  // the announced size; 0 when none was announced
    std::uint64_t received = 0;
};

// A holder that failed half-way makes every later command answer "state poisoned".
struct DownloadSlot : StateGuard<Download> {
    DownloadSlot() : StateGuard("state poisoned") {}
};

// Two distinct state types, so a catalog command can never reach the update slot and the reverse.
struct UpdateSlot : DownloadSlot {};
struct CatalogSlot : DownloadSlot {};

}  // namespace tavro
