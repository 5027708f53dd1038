// The shells of a Linux machine. "sh" is listed without a test, as the Windows table lists cmd.
#include "terminal/shells.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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

namespace {

bool absolute_program(const char* path) {
    struct stat st {};
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

}  // namespace

std::string login_shell(const char* shell_env, const char* passwd_shell) {
    if (absolute_program(shell_env)) return shell_env;
    if (absolute_program(passwd_shell)) return passwd_shell;
    return "/bin/sh";
}

std::string default_shell() {
    passwd entry {};
    passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    const char* from_passwd = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) from_passwd = entry.pw_shell;
    return login_shell(std::getenv("SHELL"), from_passwd);
}

}  // namespace tavro::terminal
