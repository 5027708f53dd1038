// The two installer transfer slots: the self-update's and the app catalog's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace tavro {

// One chunked installer transfer. Idle while `path` is empty.
struct DownloadSlot {
    std::mutex mutex;
    bool poisoned = false;  // a holder failed half-way: every later command answers "state poisoned"
    std::optional<std::filesystem::path> path;
    std::uint64_t total = 0;  // the announced size; 0 when none was announced
    std::uint64_t received = 0;
};

// Two distinct state types, so a catalog command can never reach the update slot and the reverse.
struct UpdateSlot : DownloadSlot {};
struct CatalogSlot : DownloadSlot {};

}  // namespace tavro
