// The bodies of the four remote-desktop commands; `dir` is the program's folder, where the engine
// is looked for first.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <weft/invoke.hpp>

namespace tavro::remote {

weft::Result<weft::Json> tavro_rd_start(const std::optional<std::filesystem::path>& dir);
// The password rule comes before anything else looks at the password, the engine search included.
weft::Result<weft::Json> tavro_rd_set_password(const std::optional<std::filesystem::path>& dir,
                                               std::string_view password);
weft::Result<weft::Json> tavro_rd_new_password(const std::optional<std::filesystem::path>& dir);
weft::Result<weft::Json> tavro_rd_info(const std::optional<std::filesystem::path>& dir);

}  // namespace tavro::remote
