// The shell tables: rows in table order, each present only when its path exists. The Windows paths
// are plain file names here, so a scratch working folder holds them; the Linux table is asked
// through its existence test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "terminal/shells.hpp"

namespace {

namespace fs = std::filesystem;
using tavro::terminal::linux_shells;
using tavro::terminal::pty_shells;
using tavro::terminal::shell_exe_exists;
using tavro::terminal::windows_shells;

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("tavro-term-shells-" + std::to_string(getpid()));
    fs::path old = fs::current_path();
    Scratch() {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Scratch() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void file(const std::string& name) { std::ofstream(dir / name).put('x'); }
};

weft::Json row(const std::string& id, const std::string& name, const std::string& path) {
    return {{"id", id}, {"name", name}, {"path", path}};
}

TEST(WindowsShells, WithNothingInstalledOnlyCmdUnderTheDefaultRoot) {
    Scratch s;
    unsetenv("SystemRoot");
    EXPECT_EQ(windows_shells(), (weft::Json{{"shells", {row("cmd", "shell-cmd", "C:\\Windows\\System32\\cmd.exe")}}}));
    EXPECT_EQ(windows_shells().dump(),
              R"({"shells":[{"id":"cmd","name":"shell-cmd","path":"C:\\Windows\\System32\\cmd.exe"}]})");
}

TEST(WindowsShells, EveryRowInOrderWithTheRootUsedAsItIs) {
    Scratch s;
    const std::string root = s.dir.string() + "/root\\";  // a trailing backslash is kept
    setenv("SystemRoot", root.c_str(), 1);
    s.file("root\\\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    s.file("C:\\Program Files\\PowerShell\\6\\pwsh.exe");
    fs::create_directory(s.dir / "root\\\\System32\\wsl.exe");  // a folder counts
    s.file("bash-target");
    fs::create_symlink(s.dir / "bash-target", s.dir / "C:\\Program Files\\Git\\bin\\bash.exe");
    const weft::Json want = {{"shells",
                              {row("powershell", "shell-ps", root + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
                               row("pwsh", "shell-ps7", "C:\\Program Files\\PowerShell\\6\\pwsh.exe"),
                               row("cmd", "shell-cmd", root + "\\System32\\cmd.exe"),
                               row("wsl", "shell-wsl", root + "\\System32\\wsl.exe"),
                               row("gitbash", "shell-gitbash", "C:\\Program Files\\Git\\bin\\bash.exe")}}};
    EXPECT_EQ(windows_shells(), want);

    // With version 7 as well only version 7 is listed; a dangling link is missing.
    s.file("C:\\Program Files\\PowerShell\\7\\pwsh.exe");
    fs::remove(s.dir / "bash-target");
    auto shells = windows_shells()["shells"];
    ASSERT_EQ(shells.size(), 4u);
    EXPECT_EQ(shells[1], row("pwsh", "shell-ps7", "C:\\Program Files\\PowerShell\\7\\pwsh.exe"));
    EXPECT_EQ(shells[3]["id"], "wsl");
}

TEST(LinuxShells, RowsInOrderEachWhenPresentShAlways) {
    const std::string opt7 = "/opt/microsoft/powershell/7/pwsh";
    struct Case {
        std::set<std::string> present;
        std::vector<weft::Json> want;
    } cases[] = {
        {{}, {row("sh", "shell-sh", "/bin/sh")}},
        {{"/usr/bin/pwsh"}, {row("pwsh", "shell-ps7", "/usr/bin/pwsh"), row("sh", "shell-sh", "/bin/sh")}},
        {{"/bin/zsh", "/usr/bin/fish"}, {row("zsh", "shell-zsh", "/bin/zsh"), row("fish", "shell-fish", "/usr/bin/fish"),
                                         row("sh", "shell-sh", "/bin/sh")}},
        {{opt7, "/usr/bin/pwsh", "/bin/bash", "/bin/zsh", "/usr/bin/fish", "/bin/sh"},
         {row("pwsh", "shell-ps7", opt7), row("bash", "shell-bash", "/bin/bash"), row("zsh", "shell-zsh", "/bin/zsh"),
          row("fish", "shell-fish", "/usr/bin/fish"), row("sh", "shell-sh", "/bin/sh")}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        auto got = linux_shells([&](const std::string& path) {
            asked.push_back(path);
            return c.present.count(path) > 0;
        });
        EXPECT_EQ(got, (weft::Json{{"shells", c.want}})) << got.dump();
        // The second pwsh path only when the first is missing; sh is never tested.
        if (c.present.count(opt7)) {
            EXPECT_EQ(asked, (std::vector<std::string>{opt7, "/bin/bash", "/bin/zsh", "/usr/bin/fish"}));
        }
    }
}

TEST(LinuxShells, IsThisSystemsTable) {
    const auto shells = pty_shells()["shells"];
    EXPECT_EQ(pty_shells(), linux_shells());
    ASSERT_FALSE(shells.empty());
    EXPECT_EQ(shells.back(), row("sh", "shell-sh", "/bin/sh"));
    for (const auto& r : shells) EXPECT_TRUE(shell_exe_exists(r["path"])) << r.dump();
}

TEST(Shells, ExistsFollowsLinksAndRefusesANul) {
    EXPECT_TRUE(shell_exe_exists("/bin/sh"));
    EXPECT_TRUE(shell_exe_exists("/"));
    EXPECT_FALSE(shell_exe_exists("/nonexistent"));
    EXPECT_FALSE(shell_exe_exists(""));
    EXPECT_FALSE(shell_exe_exists(std::string("/bin/sh\0x", 9)));
}

TEST(Shells, TheLoginShellIsAnAbsoluteProgramPathOrSh) {
    Scratch s;
    s.file("plain");  // not executable
    const std::string program = (s.dir / "login").string(), plain = (s.dir / "plain").string();
    s.file("login");
    fs::permissions(program, fs::perms::owner_all);
    struct Case {
        const char *env, *passwd;
        std::string want;
    } cases[] = {
        {program.c_str(), "/bin/sh", program},
        {"login", program.c_str(), program},           // relative: the password entry's
        {plain.c_str(), program.c_str(), program},     // not executable
        {s.dir.c_str(), program.c_str(), program},     // a folder
        {nullptr, program.c_str(), program},
        {"", "", "/bin/sh"},
        {nullptr, nullptr, "/bin/sh"},
        {"/nonexistent/zsh", "/nonexistent/bash", "/bin/sh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavro::terminal::login_shell(c.env, c.passwd), c.want) << (c.env ? c.env : "(unset)");
}

}  // namespace
