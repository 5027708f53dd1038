// The shell table: rows in table order, each present only when its path exists. The Windows paths
// are plain file names here, so a scratch working folder holds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/shells.hpp"

namespace {

namespace fs = std::filesystem;
using tavro::terminal::pty_shells;
using tavro::terminal::shell_exe_exists;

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

TEST(Shells, WithNothingInstalledOnlyCmdUnderTheDefaultRoot) {
    Scratch s;
    unsetenv("SystemRoot");
    EXPECT_EQ(pty_shells(), (weft::Json{{"shells", {row("cmd", "shell-cmd", "C:\\Windows\\System32\\cmd.exe")}}}));
    EXPECT_EQ(pty_shells().dump(),
              R"({"shells":[{"id":"cmd","name":"shell-cmd","path":"C:\\Windows\\System32\\cmd.exe"}]})");
}

TEST(Shells, EveryRowInOrderWithTheRootUsedAsItIs) {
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
    EXPECT_EQ(pty_shells(), want);

    // With version 7 as well only version 7 is listed; a dangling link is missing.
    s.file("C:\\Program Files\\PowerShell\\7\\pwsh.exe");
    fs::remove(s.dir / "bash-target");
    auto shells = pty_shells()["shells"];
    ASSERT_EQ(shells.size(), 4u);
    EXPECT_EQ(shells[1], row("pwsh", "shell-ps7", "C:\\Program Files\\PowerShell\\7\\pwsh.exe"));
    EXPECT_EQ(shells[3]["id"], "wsl");
}

TEST(Shells, ExistsFollowsLinksAndRefusesANul) {
    EXPECT_TRUE(shell_exe_exists("/bin/sh"));
    EXPECT_TRUE(shell_exe_exists("/"));
    EXPECT_FALSE(shell_exe_exists("/nonexistent"));
    EXPECT_FALSE(shell_exe_exists(""));
    EXPECT_FALSE(shell_exe_exists(std::string("/bin/sh\0x", 9)));
}

}  // namespace
