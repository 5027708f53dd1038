// The installer-language query through "reg", with a stand-in "reg" first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/installer_language.hpp"

namespace {

namespace fs = std::filesystem;

// A folder that is PATH alone while it lives; its "reg" prints the file named after the key
// (backslashes as "_") and records its arguments one per line.
class RegStandIn {
public:
    RegStandIn() {
        char tmpl[] = "/tmp/tavro-reg-XXXXXX";
        dir_ = mkdtemp(tmpl);
        const char* old = std::getenv("PATH");
        old_path_ = old ? old : "";
        setenv("PATH", dir_.c_str(), 1);
        std::ofstream out(dir_ / "reg");
        out << "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << (dir_ / "args").string() << "'\n"
               "key=$(printf '%s' \"$2\" | /usr/bin/tr '\\\\' '_')\n"
               "[ -f '" << dir_.string() << "'/\"$key\" ] && /bin/cat '" << dir_.string() << "'/\"$key\"\n"
               "exit 1\n";
        out.close();
        fs::permissions(dir_ / "reg", fs::perms::owner_all);
    }
    ~RegStandIn() {
        setenv("PATH", old_path_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // What "reg query" prints for `key` (as given to reg, with backslashes).
    void answer(std::string key, const std::string& output) {
        for (auto& c : key) if (c == '\\') c = '_';
        std::ofstream(dir_ / key) << output;
    }
    void value(const std::string& key, const std::string& data) {
        answer(key, "\r\n" + key + "\r\n    Installer Language    REG_SZ    " + data + "\r\n\r\n");
    }
    void remove_program() { fs::remove(dir_ / "reg"); }
    std::vector<std::string> args() const {
        std::ifstream in(dir_ / "args");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    fs::path dir_;
    std::string old_path_;
};

const std::string kKey = "HKCU\\Software\\tavro\\Tavro-pixel-atelier";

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
        RegStandIn reg;
        reg.value(kKey, c.data);
        EXPECT_EQ(tavro::installer_language(), c.lang) << "value " << c.data;
    }
}

TEST(InstallerLanguage, QueriesTheProductKeyOfThisBuild) {
    RegStandIn reg;
    reg.value(kKey, "1065");
    EXPECT_EQ(tavro::installer_language(), "fa");
    EXPECT_EQ(reg.args(), (std::vector<std::string>{"query", kKey, "/v", "Installer Language"}));
}

TEST(InstallerLanguage, NoNumberTriesTheNextCandidate) {
    RegStandIn reg;
    reg.value("HKCU\\Software\\first\\P", "0x429");
    reg.value("HKCU\\Software\\second\\P", "1025");
    EXPECT_EQ(tavro::installer_language("P", {"first", "second"}), "ar");

    // A number that names no known language stops at its candidate.
    reg.value("HKCU\\Software\\first\\P", "1049");
    EXPECT_EQ(tavro::installer_language("P", {"first", "second"}), "");

    // No output at all (value missing) moves on as well.
    EXPECT_EQ(tavro::installer_language("P", {"missing", "second"}), "ar");
}

TEST(InstallerLanguage, LastWordWhateverTheLayout) {
    RegStandIn reg;
    reg.answer(kKey, "1065");
    EXPECT_EQ(tavro::installer_language(), "fa");
    reg.answer(kKey, "junk 1033\n\n\t ");
    EXPECT_EQ(tavro::installer_language(), "en");
    reg.answer(kKey, "1033 junk");
    EXPECT_EQ(tavro::installer_language(), "");
    reg.answer(kKey, "\xff\xfe 1025");
    EXPECT_EQ(tavro::installer_language(), "ar");
    reg.answer(kKey, "   \n");
    EXPECT_EQ(tavro::installer_language(), "");
}

TEST(InstallerLanguage, MissingProgramGivesEmpty) {
    RegStandIn reg;
    reg.remove_program();
    EXPECT_EQ(tavro::installer_language(), "");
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

}  // namespace
