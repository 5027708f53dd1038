// The Windows forms of the queries through PowerShell stand-ins, the hidden runner, and running a
// command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helpers.hpp"
#include "system_monitor/gate.hpp"
#include "system_monitor/queries.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

TEST(HiddenCapture, StandardOutputOnlyInvalidBytesReplacedMissingProgramEmpty) {
    tavro::test::StandInPath path;
    path.add("nvidia-smi", "printf 'a\\377b'; printf 'noise' >&2; read line && printf 'stdin:%s' \"$line\"; exit 3");
    EXPECT_EQ(sm::run_hidden_capture("nvidia-smi", {"-q"}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(path.calls(), (std::vector<std::vector<std::string>>{{"nvidia-smi", "-q"}}));
    EXPECT_EQ(sm::run_hidden_capture("powershell", {"-NoProfile"}), "");
}

TEST(WindowsForms, ServicesAndStartupKeepThePrintedShape) {
    tavro::test::StandInPath path;
    // One service: PowerShell prints the object alone; it stays an object. Non-ASCII stays intact.
    tavro::test::add_printing(path, "powershell",
                              "\xEF\xBB\xBF{\"Name\":\"svc\",\"DisplayName\":\"Dienst f\xC3\xBCr \xD8\xB4\",\"Status\":"
                              "\"Running\",\"StartType\":\"Automatic\"}\r\n");
    Json one = sm::services_by_powershell();
    EXPECT_EQ(one, (Json{{"services", {{"DisplayName", "Dienst f\xC3\xBCr \xD8\xB4"}, {"Name", "svc"}, {"Status", "Running"},
                                       {"StartType", "Automatic"}}}}));
    EXPECT_EQ(one.dump(), "{\"services\":{\"DisplayName\":\"Dienst f\xC3\xBCr \xD8\xB4\",\"Name\":\"svc\","
                          "\"StartType\":\"Automatic\",\"Status\":\"Running\"}}");

    tavro::test::add_printing(path, "powershell", "[{\"Name\":\"a\",\"Command\":null},{\"Name\":\"b\"}]");
    EXPECT_EQ(sm::startup_by_powershell(), (Json{{"startup", Json::parse("[{\"Command\":null,\"Name\":\"a\"},{\"Name\":\"b\"}]")}}));

    // A value followed by more text, or nothing at all: the empty array.
    for (const char* printed : {"{\"Name\":\"a\"}\r\nWARNING: more", "", "  \r\n", "Get-Service : denied"}) {
        tavro::test::add_printing(path, "powershell", printed);
        EXPECT_EQ(sm::services_by_powershell(), (Json{{"services", Json::array()}})) << printed;
        EXPECT_EQ(sm::startup_by_powershell(), (Json{{"startup", Json::array()}})) << printed;
    }

    const auto calls = path.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{
                            "powershell", "-NoProfile", "-Command",
                            "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-Service | Select-Object "
                            "Name,DisplayName,@{n='Status';e={$_.Status.ToString()}},@{n='StartType';e={$_.StartType."
                            "ToString()}} | ConvertTo-Json -Compress"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"powershell", "-NoProfile", "-Command",
                                                  "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-CimInstance "
                                                  "Win32_StartupCommand | Select-Object Name,Command,Location,User | "
                                                  "ConvertTo-Json -Compress"}));

    // Nested deeper than any JSON the shell takes from outside: refused, not walked.
    tavro::test::add_printing(path, "powershell", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(sm::services_by_powershell(), (Json{{"services", Json::array()}}));

    path.remove("powershell");
    EXPECT_EQ(sm::services_by_powershell(), (Json{{"services", Json::array()}}));
}

TEST(WindowsForms, WindowPidsFromANumberOrAList) {
    tavro::test::StandInPath path;
    const std::pair<const char*, Json> cases[] = {
        {"4242\r\n", Json::array({4242})},
        {"[1,-2,3.5,\"4\",{},4294967301,7]", Json::array({1, 5, 7})},  // low 32 bits of 2^32 + 5
        {"-7", Json::array({0})},
        {"2.5", Json::array({0})},
        {"null", Json::array()},
        {"\"12\"", Json::array()},
        {"", Json::array()},
        {"12 13", Json::array()},
    };
    for (const auto& [printed, pids] : cases) {
        tavro::test::add_printing(path, "powershell", printed);
        EXPECT_EQ(sm::app_windows_by_powershell(), (Json{{"pids", pids}})) << printed;
    }
    EXPECT_EQ(path.calls()[0], (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                                         "Get-Process | Where-Object { $_.MainWindowHandle -ne 0 } | "
                                                         "Select-Object -ExpandProperty Id | ConvertTo-Json -Compress"}));
}

TEST(WindowsForms, RunStartsCmdsStartWithTheCommandAsTyped) {
    std::vector<std::string> started;
    const auto record = [&](const std::string& line) -> weft::Status {
        started.push_back(line);
        return {};
    };
    EXPECT_TRUE(sm::run_by_cmd("notepad", record));
    EXPECT_EQ(started, (std::vector<std::string>{"cmd /c start \"\" notepad"}));
    EXPECT_EQ(sm::run_by_cmd("x", [](const std::string&) -> weft::Status { return weft::fail("Access is denied. (os error 5)"); })
                  .error(),
              "Access is denied. (os error 5)");

    // A command with arguments runs as typed.
    EXPECT_EQ(sm::cmd_start_command_line("notepad x.txt"), "cmd /c start \"\" notepad x.txt");
    EXPECT_EQ(sm::cmd_start_command_line("\"C:\\Program Files\\App\\app.exe\" --flag"),
              "cmd /c start \"\" \"C:\\Program Files\\App\\app.exe\" --flag");
}

TEST(Run, TheTrimmedCommandLineRunsInASessionOfItsOwnAndIsReaped) {
    EXPECT_EQ(sm::sysmon_run(" \t\r\n ").error(), "empty");

    tavro::test::TempDir dir;
    const std::string out = dir.str() + "/out";
    // Its own id and session, then its arguments, written where the test looks.
    ASSERT_TRUE(sm::sysmon_run("  read -r stat < /proc/$$/stat; echo \"$$ $stat\" > '" + out +
                               ".tmp'; printf '[%s]' one 'two words' >> '" + out + ".tmp'; echo noise; mv '" + out +
                               ".tmp' '" + out + "'  \n"));
    ASSERT_TRUE(tavro::test::wait_until([&] { return std::filesystem::exists(out); }));
    std::ifstream in(out);
    std::string pid, name, state, ppid, group, session, rest;
    in >> pid >> name >> state >> ppid >> group >> session;
    std::getline(in, rest);
    std::getline(in, rest);
    EXPECT_EQ(rest, "[one][two words]");
    EXPECT_EQ(session, pid);  // a session leader
    EXPECT_NE(session, std::to_string(getsid(0)));
    // Nobody waits for it, and still it leaves no zombie.
    EXPECT_TRUE(tavro::test::wait_until([&] { return !std::filesystem::exists("/proc/" + pid); })) << pid;
}

}  // namespace
