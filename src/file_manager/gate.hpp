// The file manager's gate: its commands answer only in the file-manager panel's build.
#pragma once

#include <string_view>

#include <weft/app.hpp>
#include <weft/result.hpp>

namespace tavro::file_manager {

inline constexpr std::string_view kFileManagerRefusal = "file commands are only available in the File Manager app";

weft::Status require_file_manager_app(const weft::App& app);

}  // namespace tavro::file_manager
