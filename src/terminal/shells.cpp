#include "terminal/shells.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "terminal/utf8_cut.hpp"

namespace tavro::terminal {

namespace {

std::string system_root() {
    const char* root = std::getenv("SystemRoot");
    if (!root || !utf8_valid(root)) return "C:\\Windows";
    return root;
}

}  // namespace

weft::Json shell_row(const char* id, const char* name, const std::string& path) {
    return weft::Json{{"id", id}, {"name", name}, {"path", path}};
}

bool shell_exe_exists(const std::string& path) {
    struct stat st {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

weft::Json windows_shells(const ShellExists& exists) {
    const std::string root = system_root();  // used as it is, a trailing backslash too
    auto rows = weft::Json::array();
    if (const std::string ps = root + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"; exists(ps))
        rows.push_back(shell_row("powershell", "shell-ps", ps));
    for (const char* pwsh : {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", "C:\\Program Files\\PowerShell\\6\\pwsh.exe"}) {
        if (exists(pwsh)) {
            rows.push_back(shell_row("pwsh", "shell-ps7", pwsh));
            break;
        }
    }
    rows.push_back(shell_row("cmd", "shell-cmd", root + "\\System32\\cmd.exe"));
    if (const std::string wsl = root + "\\System32\\wsl.exe"; exists(wsl)) rows.push_back(shell_row("wsl", "shell-wsl", wsl));
    if (const std::string git = "C:\\Program Files\\Git\\bin\\bash.exe"; exists(git))
        rows.push_back(shell_row("gitbash", "shell-gitbash", git));
    return weft::Json{{"shells", std::move(rows)}};
}

}  // namespace tavro::terminal
