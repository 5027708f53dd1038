// The installer language: the "reg" form as pure parts (its command line, the reading of its
// output, the walk over candidates), and this system's answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <tavro/product.hpp>

#include "main/installer_language.hpp"
#include "support/stand_ins.hpp"

namespace {

using Argv = std::vector<std::string>;

// What "reg query" printed, by key; a key missing from the map prints nothing.
struct FakeReg {
    std::map<std::string, std::string> out;
    bool runs = true;
    std::vector<Argv> calls;
    tavro::RegQuery query() {
        return [this](const Argv& argv) -> std::optional<std::string> {
            calls.push_back(argv);
            if (!runs) return std::nullopt;
            auto it = out.find(argv.at(2));
            return it == out.end() ? std::string() : it->second;
        };
    }
    void value(const std::string& key, const std::string& data) {
        out[key] = "\r\n" + key + "\r\n    Installer Language    REG_SZ    " + data + "\r\n\r\n";
    }
};

TEST(InstallerLanguage, ValueTable) {
    struct Case {
        std::string data, lang;
    };
    const Case cases[] = {
        {"1065", "fa"}, {"1033", "en"}, {"3081", "en"}, {"1025", "ar"}, {"1049", ""},
        {"+1065", "fa"}, {"4294967295", ""}, {"0", ""},
        {"0x429", ""}, {"+", ""}, {"-", ""}, {"-1065", ""}, {"4294967296", ""}, {"99999999999999999999", ""},
    };
    for (const auto& c : cases) {
        FakeReg reg;
        reg.value("HKCU\\Software\\tavro\\P", c.data);
        EXPECT_EQ(tavro::installer_language("P", {"tavro"}, reg.query()), c.lang) << "value " << c.data;
    }
}

TEST(InstallerLanguage, TheQueryOfEachCandidate) {
    FakeReg reg;
    reg.value("HKCU\\Software\\second\\Prod", "1065");
    EXPECT_EQ(tavro::installer_language("Prod", {"first", "second"}, reg.query()), "fa");
    EXPECT_EQ(reg.calls, (std::vector<Argv>{{"reg", "query", "HKCU\\Software\\first\\Prod", "/v", "Installer Language"},
                                            {"reg", "query", "HKCU\\Software\\second\\Prod", "/v", "Installer Language"}}));
    // This build's candidate: the identifier's second dot-separated part.
    const std::string_view id = tavro::product::identifier;
    const auto rest = id.substr(id.find('.') + 1);
    EXPECT_EQ(tavro::installer_language_candidates(), (std::vector<std::string>{std::string(rest.substr(0, rest.find('.')))}));
}

TEST(InstallerLanguage, NoNumberTriesTheNextCandidate) {
    FakeReg reg;
    reg.value("HKCU\\Software\\first\\P", "0x429");
    reg.value("HKCU\\Software\\second\\P", "1025");
    EXPECT_EQ(tavro::installer_language("P", {"first", "second"}, reg.query()), "ar");
    // A number that names no known language stops at its candidate.
    reg.value("HKCU\\Software\\first\\P", "1049");
    EXPECT_EQ(tavro::installer_language("P", {"first", "second"}, reg.query()), "");
    // No output at all (value missing) moves on as well, and so does a program that cannot run.
    EXPECT_EQ(tavro::installer_language("P", {"missing", "second"}, reg.query()), "ar");
    reg.runs = false;
    EXPECT_EQ(tavro::installer_language("P", {"first", "second"}, reg.query()), "");
}

TEST(InstallerLanguage, LastWordWhateverTheLayout) {
    struct Case {
        std::string out;
        std::optional<std::string> lang;
    } cases[] = {{"1065", "fa"}, {"junk 1033\n\n\t ", "en"}, {"1033 junk", std::nullopt},
                 {"\xff\xfe 1025", "ar"}, {"   \n", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(tavro::language_from_reg_output(c.out), c.lang) << c.out;
}

TEST(InstallerLanguage, NumberReading) {
    EXPECT_EQ(tavro::parse_u32_decimal("4294967295"), 4294967295u);
    EXPECT_EQ(tavro::parse_u32_decimal("+0"), 0u);
    EXPECT_EQ(tavro::parse_u32_decimal("007"), 7u);
    EXPECT_FALSE(tavro::parse_u32_decimal(""));
    EXPECT_FALSE(tavro::parse_u32_decimal("++1"));
    EXPECT_FALSE(tavro::parse_u32_decimal("1.0"));
    EXPECT_FALSE(tavro::parse_u32_decimal(" 1"));
}

TEST(InstallerLanguage, LinuxAnswersAMissingValueWithoutAProgram) {
    tavro::test::StandInPath path;
    path.add("reg", "echo 1065");
    EXPECT_EQ(tavro::installer_language(), "");
    EXPECT_TRUE(path.calls().empty());
}

}  // namespace
