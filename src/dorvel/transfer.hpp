// An installer received in chunks: the name rule, the private folders in the temporary folder and
// the slot's begin, chunk and cancel steps. The catalog's commands and the self-update's share them.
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
inline constexpr std::string_view update_folder = "tavro-update";

// The page's file name reduced to a safe installer name, or "bad installer name" /
// "unsupported installer kind".
weft::Result<std::string> sanitize_installer_name(std::string_view filename);

// {temp}/{name}, where {temp} is the user's temporary folder. Nothing is created.
std::filesystem::path transfer_folder(std::string_view name);

// {temp}/{name}, created 0700 when missing. An existing one is used only when it is a real folder
// of this user (its mode is then made 0700), else the system's error text: received installers
// must not land where another user can swap them.
weft::Result<std::filesystem::path> private_folder(std::string_view name);

// A fresh empty file {temp}/{folder}/{name} in the slot (`total` 0 when not announced); answers
// its path. An entry of that name is removed first, and the file is made without following a
// link, so nothing is written through one.
weft::Result<std::string> begin_transfer(DownloadSlot& slot, std::string_view folder, std::string_view filename,
                                         std::optional<std::uint64_t> total);

struct Received {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

// Decodes one base64 chunk and appends it to the slot's file, which must still exist.
weft::Result<Received> append_chunk(DownloadSlot& slot, std::string_view data);

// Deletes the slot's partial file (a failure is ignored) and empties the slot.
weft::Status cancel_transfer(DownloadSlot& slot);

// The slot's file is complete: its size is `received`, not 0, and the announced total (if any).
enum class Completeness { complete, incomplete, size_mismatch };
Completeness check_received(const std::filesystem::path& path, std::uint64_t total, std::uint64_t received);

}  // namespace tavro::dorvel
