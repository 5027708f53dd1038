// What pty_spawn chooses before it starts anything: size, program, argument, folder, environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/session.hpp"
#include "terminal/shells.hpp"

namespace {

namespace term = tavro::terminal;
namespace fs = std::filesystem;

TEST(SpawnRules, SizesAreRaisedToTheirFloorsAndDefaulted) {
    struct Case {
        std::optional<std::uint16_t> rows, cols;
        std::uint16_t want_rows, want_cols;
    } cases[] = {
        {std::nullopt, std::nullopt, 30, 100},
        {0, 0, 2, 10},
        {1, 5, 2, 10},
        {2, 10, 2, 10},
        {3, 11, 3, 11},
        {65535, 65535, 65535, 65535},
        {std::nullopt, 1, 30, 10},
        {0, std::nullopt, 2, 100},
    };
    for (const auto& c : cases) {
        auto s = term::spawn_size(c.rows, c.cols);
        EXPECT_EQ(s.rows, c.want_rows);
        EXPECT_EQ(s.cols, c.want_cols);
    }
    // A resize has no defaults, only the floors.
    auto r = term::clamp_size(1, 3);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.cols, 10);
}

TEST(SpawnRules, ProgramAndItsOneArgument) {
    EXPECT_EQ(term::chosen_program(std::nullopt), term::default_shell());
    EXPECT_EQ(term::chosen_program(std::string()), term::default_shell());
    EXPECT_EQ(term::chosen_program(std::string("/bin/bash")), "/bin/bash");

    struct Case {
        std::string program;
        std::optional<std::string> arg;
    } cases[] = {
        {"powershell.exe", "-NoLogo"},
        {"C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\PowerShell.EXE", "-NoLogo"},
        {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", "-NoLogo"},
        {"mypwsh.exe", "-NoLogo"},  // only the end counts
        {"pwsh", std::nullopt},
        {"C:\\Windows\\System32\\CMD.EXE", "/k"},
        {"xcmd.exe", "/k"},
        {"C:\\Windows\\System32\\wsl.exe", std::nullopt},
        {"C:\\Program Files\\Git\\bin\\bash.exe", std::nullopt},
        {"/bin/bash", std::nullopt},
        {"cmd.exe ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(term::shell_argument(c.program), c.arg) << c.program;
}

TEST(SpawnRules, WorkingFolderFallsBackToTheProfileFolder) {
    const fs::path dir = fs::temp_directory_path() / ("tavro-term-cwd-" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "file").put('x');
    fs::create_directory_symlink(dir / "sub", dir / "link");

    setenv("USERPROFILE", "/profile/not/tested", 1);
    setenv("HOME", "/home/else", 1);
    EXPECT_EQ(term::working_folder((dir / "sub").string()), (dir / "sub").string());
    EXPECT_EQ(term::working_folder((dir / "link").string()), (dir / "link").string());  // links followed
    for (const std::optional<std::string>& cwd :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>((dir / "file").string()),
          std::optional<std::string>((dir / "missing").string())})
        EXPECT_EQ(term::working_folder(cwd), "/profile/not/tested") << cwd.value_or("(none)");
    unsetenv("USERPROFILE");
    EXPECT_EQ(term::working_folder(std::nullopt), "/home/else");
    setenv("USERPROFILE", "/bad\xFF", 1);  // not valid text: as if unset
    EXPECT_EQ(term::working_folder(std::nullopt), "/home/else");
    unsetenv("USERPROFILE");
    unsetenv("HOME");
    EXPECT_EQ(term::working_folder(std::string()), std::nullopt);
    fs::remove_all(dir);
}

TEST(SpawnRules, EnvironmentReplacesTheTerminalVariables) {
    setenv("TERM", "dumb", 1);
    setenv("TERM_PROGRAMX", "kept", 1);
    unsetenv("COLORTERM");
    auto env = term::shell_environment();
    auto count = [&](const std::string& prefix) {
        return std::count_if(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(prefix); });
    };
    EXPECT_EQ(count("TERM="), 1);
    EXPECT_EQ(count("COLORTERM="), 1);
    EXPECT_EQ(count("TERM_PROGRAM="), 1);
    ASSERT_GE(env.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(env.end() - 3, env.end()),
              (std::vector<std::string>{"TERM=xterm-256color", "COLORTERM=truecolor", "TERM_PROGRAM=TavroTerminal"}));
    EXPECT_EQ(count("TERM_PROGRAMX=kept"), 1);
    EXPECT_EQ(count("PATH="), 1);  // the rest is inherited
}

}  // namespace
