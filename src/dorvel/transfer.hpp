// An installer received in chunks: the name rule, the private download folders and the slot's
// begin, chunk and cancel steps. The catalog's commands and the self-update's share them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <weft/result.hpp>

#include "dorvel/download_slot.hpp"

namespace tavro::dorvel {

inline constexpr std::string_view catalog_folder = "tavro-dorvel";
// The serial lane of both slots' transfer commands, so a slot's begin, chunks and cancel keep
// their order.
inline constexpr std::string_view lane = "dorvel";
inline constexpr std::string_view update_folder = "tavro-update";

// The page's file name reduced to a safe installer name, or "bad installer name" /
// "unsupported installer kind".
weft::Result<std::string> sanitize_installer_name(std::string_view filename);

// A base folder of the user's own: TMPDIR when set, else XDG_RUNTIME_DIR, else the user's cache
// folder. The shared /tmp would let another local user take the folders' names first.
std::filesystem::path transfer_base_folder();

// {base}/{name}. Nothing is created.
std::filesystem::path transfer_folder(std::string_view name);

// {base}/{name}, created 0700 when missing. An existing one is used only when it is a real folder
// of this user (its mode is then made 0700), else the system's error text: received installers
// must not land where another user can swap them.
weft::Result<std::filesystem::path> private_folder(std::string_view name);

// A fresh empty file {base}/{folder}/{name} in the slot, kept open there (`total` 0 when not
// announced); answers its path. An entry of that name is removed first, and the file is made
// without following a link, so nothing is written through one.
weft::Result<std::string> begin_transfer(DownloadSlot& slot, std::string_view folder, std::string_view filename,
                                         std::optional<std::uint64_t> total);

struct Received {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

// Decodes one base64 chunk and appends it to the slot's file through its descriptor. The path must
// still name that file: a vanished or replaced one answers ENOENT's text, a link ELOOP's.
weft::Result<Received> append_chunk(DownloadSlot& slot, std::string_view data);

// Deletes the slot's partial file (a failure is ignored) and empties the slot.
weft::Status cancel_transfer(DownloadSlot& slot);

// Deletes the transfer's file when its path still names it; another file of that name stays.
void remove_received(const Download& d);

// The transfer's file is complete: the path still names the file its begin made, a regular file
// whose size is `received`, not 0, and the announced total (if any).
enum class Completeness { complete, incomplete, size_mismatch };
Completeness check_received(const Download& d);

}  // namespace tavro::dorvel
