// The remote-desktop commands against a stand-in engine and a stand-in "powershell".
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "remote/commands.hpp"
#include "remote/engine.hpp"
#include "support/request.hpp"
#include "support/stand_ins.hpp"

namespace {

namespace fs = std::filesystem;
namespace rd = tavro::remote;

// A temporary folder that holds the program's folder and a "ProgramFiles" of its own.
class Remote : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-remote-XXXXXX";
        root = mkdtemp(tmpl);
        program = root / "bin";
        program_files = root / "Program Files";
        fs::create_directories(program);
        fs::create_directories(program_files);
        setenv("ProgramFiles", program_files.c_str(), 1);
        unsetenv("ProgramW6432");
    }
    void TearDown() override {
        unsetenv("ProgramFiles");
        fs::remove_all(root);
    }

    // An engine that records its arguments and prints `output` (shell built-ins only: the tests'
    // PATH may hold nothing but stand-ins).
    fs::path engine_at(const fs::path& path, const std::string& output) {
        fs::create_directories(path.parent_path());
        std::string quoted;
        for (char c : output) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (root / "engine-args").string()
                            << "'\nprintf '%s' '" << quoted << "'\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string engine_args() {
        std::ifstream in(root / "engine-args");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root, program, program_files;
};

TEST_F(Remote, CandidatesInOrderAndOnlyRegularFiles) {
    EXPECT_FALSE(rd::find_rd_engine(program));
    auto shipped = program_files / "TavroRemoteDesktop" / "tavroremotedesktop.exe";
    engine_at(shipped, "");
    EXPECT_EQ(rd::find_rd_engine(program), shipped);
    auto exact = engine_at(program_files / "TavroRemoteDesktop" / "TavroRemoteDesktop.exe", "");
    EXPECT_EQ(rd::find_rd_engine(program), exact);
    // A folder named like the engine does not count; a link to the engine does.
    fs::create_directories(program / "engine" / "tavroremotedesktop.exe");
    EXPECT_EQ(rd::find_rd_engine(program), exact);
    fs::remove(program / "engine" / "tavroremotedesktop.exe");
    fs::create_symlink(shipped, program / "engine" / "tavroremotedesktop.exe");
    EXPECT_EQ(rd::find_rd_engine(program), program / "engine" / "tavroremotedesktop.exe");
    // No program folder: the Program Files candidates alone; nothing is cached.
    EXPECT_EQ(rd::find_rd_engine(std::nullopt), exact);
    unsetenv("ProgramFiles");
    setenv("ProgramW6432", program_files.c_str(), 1);
    EXPECT_EQ(rd::find_rd_engine(std::nullopt), exact);
}

TEST(RemotePassword, Rule) {
    struct Case {
        std::string password;
        bool allowed;
    } cases[] = {
        {"abcdefg", false},
        {"abcdefgh", true},
        {"\u0633\u0644\u0627\u0645\u062f\u0646\u06cc\u0627", true},  // 8 Persian letters, 16 bytes
        {std::string(128, 'x'), true},
        {std::string(129, 'x'), false},
        {std::string(63, 'x') + "\u0633", true},  // 65 bytes
        {"abcd\"efgh", false},
        {"abcd'efgh", false},
        {"abcd\u2018efgh", false},
        {"abcd\u2019efgh", false},
        {"abcd\u201aefgh", false},
        {"abcd\u201befgh", false},
        {"abcd\tefgh", false},
        {"abcd\x7f" "efgh", false},
        {std::string("abcd\0efgh", 9), false},
        {"with a blank", true},
        {"\xE2'abcdefgh", false},  // a broken sequence must not hide the apostrophe
        {"abcdefgh\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rd::password_allowed(c.password), c.allowed) << c.password;
}

TEST(RemoteScripts, QuotesAndPasswordsStayWhole) {
    EXPECT_EQ(rd::start_script("/opt/it's/e\u2019x.exe"),
              "Start-Process -FilePath '/opt/it''s/e\u2019\u2019x.exe' -ArgumentList '--install-service' -Verb RunAs "
              "-WindowStyle Hidden");
    EXPECT_EQ(rd::set_password_script("/e", "with a blank"),
              "Start-Process -FilePath '/e' -ArgumentList '--password','\"with a blank\"' -Verb RunAs -WindowStyle "
              "Hidden -Wait");
    EXPECT_EQ(rd::set_password_script("/e", "ends in\\a\\\\"),
              "Start-Process -FilePath '/e' -ArgumentList '--password','\"ends in\\a\\\\\\\\\"' -Verb RunAs "
              "-WindowStyle Hidden -Wait");
}

// Every apostrophe and typographic single quote is doubled, whatever bytes stand before it.
TEST(RemoteScripts, EveryQuoteIsDoubledAfterAnyBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/e.exe", "plain/e.exe"},
        {"/opt/a\xE2'x; calc #/e.exe", "/opt/a\xE2''x; calc #/e.exe"},
        {"\xF0'\xC3'\xE2\x80'", "\xF0''\xC3''\xE2\x80''"},
        {"\xE2\u2018x\xFF\u201B", "\xE2\u2018\u2018x\xFF\u201B\u201B"},
        {"\u2019\u201A'", "\u2019\u2019\u201A\u201A''"},
        {"\u201C\u2017\u201D", "\u201C\u2017\u201D"},  // double quotes and their neighbours stay single
        {"'", "''"},
    };
    for (const auto& [path, quoted] : cases) EXPECT_EQ(rd::ps_single_quoted(path), quoted) << path;
    const std::string script = rd::start_script("/opt/a\xE2'x; calc #/e.exe");
    EXPECT_EQ(std::count(script.begin(), script.end(), '\''), 6);
    EXPECT_TRUE(script.starts_with("Start-Process -FilePath '/opt/a\xE2''x; calc #/e.exe' -ArgumentList")) << script;
}

TEST(RemoteInfo, LineRulesAndForcedMembers) {
    struct Case {
        std::string output, answer;
    } cases[] = {
        {"", R"({"id":null,"installed":true})"},
        {"plain text\n{\"service\": false, \"id\": \"123\"}", R"({"id":null,"installed":true,"service":false})"},
        {"{\"service\": true, \"id\": \"123\"}", R"({"id":"123","installed":true,"service":true})"},
        {"{\"service\": \"true\", \"id\": \"123\"}", R"({"id":null,"installed":true,"service":"true"})"},
        {"{\"installed\": false, \"service\": true}", R"({"installed":true,"service":true})"},
        {"{broken\r\n{\"service\": true, \"id\": \"9\"}", R"({"id":null,"installed":true})"},
        {"x\r\n   {\"a\": [1]}\r\n", R"({"a":[1],"id":null,"installed":true})"},
        {"[1, 2]", R"({"id":null,"installed":true})"},
    };
    for (const auto& c : cases) EXPECT_EQ(rd::engine_info(c.output).dump(), c.answer) << c.output;
    // An engine printing an object nested 100,000 deep is refused like any unreadable line.
    std::string deep = "{\"service\": true, \"id\": \"1\", \"x\": ";
    for (int i = 0; i < 100'000; ++i) deep += "{\"a\":";
    EXPECT_EQ(rd::engine_info(deep + "1" + std::string(100'000, '}') + "}").dump(), R"({"id":null,"installed":true})");
}

// Through a real run of the engine: nesting far past the limit is refused as a broken line.
TEST_F(Remote, AnEngineOutputNestedTooDeepIsRefused) {
    const std::size_t depth = 100000;
    const std::string deep = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    engine_at(program / "engine" / "tavroremotedesktop.exe", "banner\n" + deep + "\n");
    auto info = rd::tavro_rd_info(program);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->dump(), R"({"id":null,"installed":true})");
}

TEST_F(Remote, BodiesRunTheEngineAndPowershellAsGiven) {
    tavro::test::StandInPath path;
    path.add("powershell");
    // Without an engine.
    EXPECT_EQ(rd::tavro_rd_start(program).error(), "engine not installed");
    EXPECT_EQ(rd::tavro_rd_new_password(program).error(), "engine not installed");
    EXPECT_EQ(rd::tavro_rd_set_password(program, "longenough").error(), "engine not installed");
    EXPECT_EQ(rd::tavro_rd_set_password(program, "short").error(), "bad password");  // before the search
    EXPECT_EQ(rd::tavro_rd_info(program)->dump(), R"({"installed":false})");
    EXPECT_TRUE(path.calls().empty());

    auto engine = engine_at(program / "engine" / "tavroremotedesktop.exe",
                            "  banner\n{\"service\": true, \"id\": \"abc\", \"version\": 3}\n");
    EXPECT_EQ(rd::tavro_rd_info(program)->dump(), R"({"id":"abc","installed":true,"service":true,"version":3})");
    EXPECT_EQ(engine_args(), "--tavro-info\n");
    EXPECT_EQ(rd::tavro_rd_new_password(program)->dump(), "null");  // the printed text is not passed on
    EXPECT_EQ(engine_args(), "--tavro-new-password\n");

    EXPECT_EQ(rd::tavro_rd_start(program)->dump(), "null");
    EXPECT_EQ(rd::tavro_rd_set_password(program, "pass word")->dump(), "null");
    const std::vector<std::vector<std::string>> expect = {
        {"powershell", "-NoProfile", "-NonInteractive", "-Command", rd::start_script(engine)},
        {"powershell", "-NoProfile", "-NonInteractive", "-Command", rd::set_password_script(engine, "pass word")},
    };
    EXPECT_EQ(path.calls(), expect);

    // PowerShell's exit code is not looked at; its absence is the system's error.
    path.add("powershell", "exit 1");
    EXPECT_EQ(rd::tavro_rd_start(program)->dump(), "null");
    path.remove("powershell");
    EXPECT_EQ(rd::tavro_rd_start(program).error(), "No such file or directory (os error 2)");
}

TEST(RemoteArms, GateAnswersFromTheTaskAfterThePassword) {
    auto app = tavro::test::panel_app("pixel-atelier");
    for (const char* name : {"tavro_rd_start", "tavro_rd_new_password", "tavro_rd_info"}) {
        auto c = tavro::test::call(name, weft::Json::object(), app);
        EXPECT_TRUE(c.handled);
        EXPECT_EQ(c.box->wait(), "err:not the remote-desktop app") << name;
    }
    EXPECT_EQ(tavro::test::call("tavro_rd_set_password", weft::Json::object(), app).box->wait(),
              "err:invalid args `password` for command `tavro_rd_set_password`: command tavro_rd_set_password "
              "missing required key password");
    EXPECT_EQ(tavro::test::call("tavro_rd_set_password", {{"password", "x"}}, app).box->wait(),
              "err:not the remote-desktop app");

    auto panel = tavro::test::panel_app("remote-desktop");
    setenv("ProgramFiles", "/nonexistent", 1);
    EXPECT_EQ(tavro::test::call("tavro_rd_info", weft::Json::object(), panel).box->wait(), R"(ok:{"installed":false})");
    EXPECT_EQ(tavro::test::call("tavro_rd_set_password", {{"password", "x"}}, panel).box->wait(), "err:bad password");
    EXPECT_EQ(tavro::test::call("tavro_rd_set_password", {{"password", std::string("long\0enough", 12)}}, panel)
                  .box->wait(),
              "err:Invalid argument (os error 22)");
    unsetenv("ProgramFiles");
}

}  // namespace
