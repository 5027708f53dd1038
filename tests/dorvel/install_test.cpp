// tavro_dorvel_install: the completeness check, the run of each installer kind on this system
// (a real script as the AppImage, a stand-in opener for the package installer), its exit code,
// and the file's fate. The Windows command line is checked as a pure function.
#include <sys/stat.h>

#include "dorvel/install.hpp"
#include "dorvel/transfer.hpp"
#include "fixture.hpp"
#include "support/stand_ins.hpp"

namespace {

using tavro::test::b64;
using Argv = std::vector<std::string>;
namespace fs = std::filesystem;

class Install : public tavro::test::SlotTest {
protected:
    // A transfer of `bytes` into the catalog slot, announced as `total` (nullopt: not announced).
    fs::path receive(const std::string& name, const std::string& bytes, std::optional<std::uint64_t> total) {
        weft::Json args{{"filename", name}};
        if (total) args["total"] = *total;
        now("tavro_dorvel_begin", args);
        if (!bytes.empty()) now("tavro_dorvel_chunk", {{"data", b64(bytes)}});
        return catalog_dir() / name;
    }
    static std::string uri(const fs::path& p) {
        gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
        std::string out(u);
        g_free(u);
        return out;
    }
    tavro::test::StandInPath path_;
};

TEST(InstallerCommand, TheWindowsForm) {
    EXPECT_EQ(tavro::dorvel::installer_command("C:\\t\\Setup.MSI"),
              (Argv{"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "C:\\t\\Setup.MSI", "/qn"}));
    EXPECT_EQ(tavro::dorvel::installer_command("C:\\t\\tool.exe"), (Argv{"cmd", "/C", "start", "", "/wait", "C:\\t\\tool.exe", "/S"}));
    EXPECT_EQ(tavro::dorvel::installer_command("msi"), (Argv{"cmd", "/C", "start", "", "/wait", "msi", "/S"}));
}

TEST_F(Install, AnAppImageRunsForItsOwnerAndItsExitCodeIsTheAnswer) {
    const auto record = tmp_ / "ran";
    // The received file itself is the program: it notes its mode and its arguments, then exits 7.
    const std::string script = "#!/bin/sh\nprintf '%s|%s' \"$(/usr/bin/stat -c %a \"$0\")\" \"$#\" > '" + record.string() +
                               "'\nexit 7\n";
    auto file = receive("Tool.AppImage", script, script.size());
    EXPECT_EQ(later("tavro_dorvel_install", {{"kind", "appimage"}}), R"(ok:{"exit":7})");
    EXPECT_EQ(tavro::test::read_file(record), "700|0");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(later("tavro_dorvel_install"), "err:no download in progress");  // idle again
}

TEST_F(Install, APackageGoesToTheSystemsInstallerThroughTheOpener) {
    path_.add("xdg-open", "exit 3");
    auto file = receive("pkg.deb", "!<arch>\n", std::nullopt);
    EXPECT_EQ(later("tavro_dorvel_install"), R"(ok:{"exit":3})");
    EXPECT_EQ(path_.calls(), (std::vector<Argv>{{"xdg-open", uri(file)}}));
    EXPECT_FALSE(fs::exists(file));
    // Without an opener the start fails and the file stays.
    path_.remove("xdg-open");
    file = receive("pkg.deb", "!<arch>\n", 8);
    EXPECT_EQ(later("tavro_dorvel_install"), "err:No such file or directory (os error 2)");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(Install, AWindowsInstallerCannotStartHere) {
    path_.add("cmd");
    for (const char* name : {"setup.exe", "Setup.MSI"}) {
        auto file = receive(name, "MZ", 2);
        EXPECT_EQ(later("tavro_dorvel_install"), "err:Exec format error (os error 8)") << name;
        EXPECT_TRUE(fs::exists(file)) << name;
        EXPECT_EQ(later("tavro_dorvel_install"), "err:no download in progress") << name;
    }
    EXPECT_TRUE(path_.calls().empty());
}

TEST_F(Install, IncompleteDownloads) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::uint64_t> total;
    } cases[] = {{"fewer bytes than announced", "abc", 10}, {"more bytes than announced", "abcdef", 3}, {"an empty file", "", std::nullopt}};
    for (const auto& c : cases) {
        auto file = receive("setup.AppImage", c.bytes, c.total);
        EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download") << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
        EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("x")}}), "err:no download in progress") << c.what;
    }
    // The file grew behind the shell's back.
    auto file = receive("setup.AppImage", "abc", std::nullopt);
    tavro::test::write_file(file, "abcd");
    EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download");
}

TEST_F(Install, AFileMadeAgainUnderTheNameIsNotOurs) {
    const auto marker = tmp_ / "ran";
    const std::string script = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
    // Same name, same size, same bytes: only the file's identity tells it apart.
    auto file = receive("tool.AppImage", script, script.size());
    fs::remove(file);
    tavro::test::write_file(file, script);
    EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download");
    EXPECT_TRUE(fs::exists(file)) << "another's file is not deleted";
    EXPECT_FALSE(fs::exists(marker));
}

// Two shells of one user receiving the same name: each writes only into its own file, and the one
// whose file was replaced cannot install the other's.
TEST_F(Install, TwoShellsWithOneNameDoNotInterleave) {
    tavro::CatalogSlot other;
    auto file = receive("tool.AppImage", "AA", std::nullopt);
    ASSERT_TRUE(tavro::dorvel::begin_transfer(other, tavro::dorvel::catalog_folder, "tool.AppImage", std::nullopt));
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("CC")}}), "err:No such file or directory (os error 2)");
    ASSERT_TRUE(tavro::dorvel::append_chunk(other, b64("BB")));
    EXPECT_EQ(tavro::test::read_file(file), "BB");
    // The other's file has the size this slot received, and still is not taken for ours.
    EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download");
    EXPECT_EQ(tavro::test::read_file(file), "BB");
}

TEST_F(Install, KindMustBeATextWhenGiven) {
    receive("setup.exe", "abc", 3);
    EXPECT_EQ(later("tavro_dorvel_install", {{"kind", 1}}),
              "err:invalid args `kind` for command `tavro_dorvel_install`: invalid type: integer `1`, expected a string");
    // Refused before the slot was touched.
    EXPECT_TRUE(catalog_->lock().value()->path.has_value());
}

}  // namespace
