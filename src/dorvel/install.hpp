// Received catalog installers: their command line and their run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <weft/invoke.hpp>

namespace tavro::dorvel {

std::string ascii_lower(std::string text);

// The Windows form: cmd /C start "" /wait, then msiexec /i PATH /qn for an ".msi", else PATH /S.
std::vector<std::string> installer_command(const std::string& path);

// Runs the installer and waits; {"exit": code}, the file then deleted whatever the code. A start
// failure answers the system's error text and keeps the file. On Linux an ".appimage" is made
// executable for its owner and run, a ".deb" goes to the system's package installer through the
// opener (its exit code is the answer's), and a Windows installer cannot start.
weft::Result<weft::Json> run_installer(const std::filesystem::path& path);

}  // namespace tavro::dorvel
