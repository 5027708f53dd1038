// The remote-desktop engine: finding it, its switches, running it, and the elevated PowerShell
// runs that install its service or give it a password.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <weft/invoke.hpp>

namespace tavro::remote {

inline constexpr std::string_view kInstallService = "--install-service";
inline constexpr std::string_view kPassword = "--password";
inline constexpr std::string_view kNewPassword = "--tavro-new-password";
inline constexpr std::string_view kInfo = "--tavro-info";

std::string engine_not_installed();

// The first candidate that is a regular file (links followed), the list made afresh: the program's
// folder + "engine", then "ProgramFiles" and "ProgramW6432" + "TavroRemoteDesktop", each with the
// two spellings of the program's name.
std::optional<std::filesystem::path> find_rd_engine(const std::optional<std::filesystem::path>& program_dir);

// The engine's standard output, as UTF-8 and trimmed, with the switch as its only argument and an
// empty standard input; the system's error text when it cannot start.
weft::Result<std::string> run_rd_engine(const std::filesystem::path& engine, std::string_view flag);

// At least 8 characters, at most 128 bytes, no quotation mark of any kind, no control character.
bool password_allowed(std::string_view password);

// Inside PowerShell's single quotes: every character it reads as a single quote written twice.
std::string ps_single_quoted(std::string_view text);

// The scripts of the two elevated runs.
std::string start_script(const std::filesystem::path& engine);
std::string set_password_script(const std::filesystem::path& engine, std::string_view password);

// Runs "powershell -NoProfile -NonInteractive -Command SCRIPT" and waits; its exit code is not
// looked at. The system's error text when it cannot start.
weft::Status run_elevated(const std::string& script);

// The answer of tavro_rd_info from the engine's trimmed output.
weft::Json engine_info(std::string_view output);

}  // namespace tavro::remote
