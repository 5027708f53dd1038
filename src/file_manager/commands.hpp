// The bodies of the file manager's commands, called by their arms once the arguments are read
// and the gate has passed. Paths are used as received; errors are the system's error texts
// unless a command names its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

namespace tavro::file_manager {

inline constexpr std::uint64_t kSearchVisitLimit = 300'000;
inline constexpr std::uint64_t kPropsVisitLimit = 400'000;
inline constexpr std::uint64_t kSearchDefaultLimit = 500;

// Browsing.
weft::Json fm_roots();
// Written as JSON text: a large folder's value tree would cost more than the listing.
weft::Result<weft::JsonText> fm_list(const std::string& path);
weft::Json fm_search(const std::string& root, const std::string& query, std::uint64_t limit);
weft::Result<weft::Json> fm_props(const std::string& path);

// Preview.
inline constexpr std::uint64_t kMediaLimit = 12'582'912;
inline constexpr std::size_t kTextWindow = 262'144;
inline constexpr std::size_t kBinaryWindow = 8'000;
weft::Result<weft::JsonText> fm_preview(const std::string& path);

// Changing.
weft::Status fm_open(const std::string& path);
weft::Result<weft::Json> fm_new_file(const std::string& path);
weft::Result<weft::Json> fm_mkdir(const std::string& path);
weft::Result<weft::Json> fm_trash(const std::vector<std::string>& paths);
weft::Result<weft::Json> fm_rename(const std::string& path, const std::string& name);
weft::Result<weft::Json> fm_move(const std::vector<std::string>& sources, const std::string& dest);
weft::Result<weft::Json> fm_copy(const std::vector<std::string>& sources, const std::string& dest);

}  // namespace tavro::file_manager
