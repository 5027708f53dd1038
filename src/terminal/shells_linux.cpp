// The shells of a Linux machine. "sh" is listed without a test, as the Windows table lists cmd.
#include "terminal/shells.hpp"

namespace tavro::terminal {

weft::Json linux_shells(const ShellExists& exists) {
    auto rows = weft::Json::array();
    for (const char* pwsh : {"/opt/microsoft/powershell/7/pwsh", "/usr/bin/pwsh"}) {
        if (exists(pwsh)) {
            rows.push_back(shell_row("pwsh", "shell-ps7", pwsh));
            break;
        }
    }
    if (exists("/bin/bash")) rows.push_back(shell_row("bash", "shell-bash", "/bin/bash"));
    if (exists("/bin/zsh")) rows.push_back(shell_row("zsh", "shell-zsh", "/bin/zsh"));
    if (exists("/usr/bin/fish")) rows.push_back(shell_row("fish", "shell-fish", "/usr/bin/fish"));
    rows.push_back(shell_row("sh", "shell-sh", "/bin/sh"));
    return weft::Json{{"shells", std::move(rows)}};
}

weft::Json pty_shells() { return linux_shells(); }

}  // namespace tavro::terminal
