// The two installer transfer slots: the self-update's and the app catalog's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/state_guard.hpp"

namespace tavro {

// The file a begin created, held from begin to install: chunks write through its descriptor, and
// the checks compare the file at the path with it, so a file swapped in or made again under the
// same name (another shell of the same user) is never taken for ours.
struct ReceivedFile {
    int fd = -1;  // the writer; -1 once it was closed to let the file run
    dev_t dev = 0;
    ino_t ino = 0;
    ReceivedFile() = default;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    ~ReceivedFile();
    void close_writer();
};

// One chunked installer transfer. Idle while `path` is empty.
struct Download {
    std::optional<std::filesystem::path> path;
    std::uint64_t total = 0;  // the announced size; 0 when none was announced
    std::uint64_t received = 0;
    std::shared_ptr<ReceivedFile> file;  // set with `path`
};

// A holder that failed half-way makes every later command answer "state poisoned".
struct DownloadSlot : StateGuard<Download> {
    DownloadSlot() : StateGuard("state poisoned") {}
};

// Two distinct state types, so a catalog command can never reach the update slot and the reverse.
struct UpdateSlot : DownloadSlot {};
struct CatalogSlot : DownloadSlot {};

}  // namespace tavro
