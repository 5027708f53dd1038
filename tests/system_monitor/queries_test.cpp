// The PowerShell queries, the hidden runner and running a command, through stand-ins.
#include <gtest/gtest.h>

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

TEST(Queries, ServicesAndStartupKeepThePrintedShape) {
    tavro::test::StandInPath path;
    // One service: PowerShell prints the object alone; it stays an object. Non-ASCII stays intact.
    tavro::test::add_printing(path, "powershell",
                              "\xEF\xBB\xBF{\"Name\":\"svc\",\"DisplayName\":\"Dienst f\xC3\xBCr \xD8\xB4\",\"Status\":"
                              "\"Running\",\"StartType\":\"Automatic\"}\r\n");
    Json one = sm::sysmon_services();
    EXPECT_EQ(one, (Json{{"services", {{"DisplayName", "Dienst f\xC3\xBCr \xD8\xB4"}, {"Name", "svc"}, {"Status", "Running"},
                                       {"StartType", "Automatic"}}}}));
    EXPECT_EQ(one.dump(), "{\"services\":{\"DisplayName\":\"Dienst f\xC3\xBCr \xD8\xB4\",\"Name\":\"svc\","
                          "\"StartType\":\"Automatic\",\"Status\":\"Running\"}}");

    tavro::test::add_printing(path, "powershell", "[{\"Name\":\"a\",\"Command\":null},{\"Name\":\"b\"}]");
    EXPECT_EQ(sm::sysmon_startup(), (Json{{"startup", Json::parse("[{\"Command\":null,\"Name\":\"a\"},{\"Name\":\"b\"}]")}}));

    // A value followed by more text, or nothing at all: the empty array.
    for (const char* printed : {"{\"Name\":\"a\"}\r\nWARNING: more", "", "  \r\n", "Get-Service : denied"}) {
        tavro::test::add_printing(path, "powershell", printed);
        EXPECT_EQ(sm::sysmon_services(), (Json{{"services", Json::array()}})) << printed;
        EXPECT_EQ(sm::sysmon_startup(), (Json{{"startup", Json::array()}})) << printed;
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

    path.remove("powershell");
    EXPECT_EQ(sm::sysmon_services(), (Json{{"services", Json::array()}}));
}

TEST(Queries, WindowPidsFromANumberOrAList) {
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
        EXPECT_EQ(sm::sysmon_app_windows(), (Json{{"pids", pids}})) << printed;
    }
    EXPECT_EQ(path.calls()[0], (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                                         "Get-Process | Where-Object { $_.MainWindowHandle -ne 0 } | "
                                                         "Select-Object -ExpandProperty Id | ConvertTo-Json -Compress"}));
}

TEST(Run, StartsCmdWithTheTrimmedCommandAndDoesNotWait) {
    tavro::test::StandInPath path;
    EXPECT_EQ(sm::sysmon_run(" \t\r\n ").error(), "empty");
    EXPECT_EQ(sm::sysmon_run("notepad").error(), "No such file or directory (os error 2)");

    path.add("cmd");
    EXPECT_TRUE(sm::sysmon_run("  notepad  "));
    EXPECT_EQ(path.wait_calls(1), (std::vector<std::vector<std::string>>{{"cmd", "/c", "start", "", "notepad"}}));

    // The Windows command line: a command with arguments runs as typed.
    EXPECT_EQ(sm::cmd_start_command_line("notepad"), "cmd /c start \"\" notepad");
    EXPECT_EQ(sm::cmd_start_command_line("notepad x.txt"), "cmd /c start \"\" notepad x.txt");
    EXPECT_EQ(sm::cmd_start_command_line("\"C:\\Program Files\\App\\app.exe\" --flag"),
              "cmd /c start \"\" \"C:\\Program Files\\App\\app.exe\" --flag");
}

}  // namespace
