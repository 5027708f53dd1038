// tavro_dorvel_install: the completeness check, the installer's command line through a stand-in
// "cmd", its exit code, and the file's fate.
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
    tavro::test::StandInPath path_;
};

TEST_F(Install, RunsTheInstallerThroughCmdAndDeletesIt) {
    path_.add("cmd", "exit 0");
    // Not announced, complete: runs.
    auto exe = receive("tool.exe", "MZ....", std::nullopt);
    EXPECT_EQ(later("tavro_dorvel_install", {{"kind", "exe"}}), R"(ok:{"exit":0})");
    auto msi = receive("Setup.MSI", "msi bytes", 9);
    EXPECT_EQ(later("tavro_dorvel_install"), R"(ok:{"exit":0})");
    EXPECT_EQ(path_.calls(), (std::vector<Argv>{{"cmd", "/C", "start", "", "/wait", exe.string(), "/S"},
                                                {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", msi.string(), "/qn"}}));
    EXPECT_FALSE(fs::exists(exe));
    EXPECT_FALSE(fs::exists(msi));
    // The slot is idle again.
    EXPECT_EQ(later("tavro_dorvel_install"), "err:no download in progress");
}

TEST_F(Install, ANonZeroExitIsAnAnswerNotAnError) {
    path_.add("cmd", "exit 3");
    auto file = receive("setup.exe", "abc", 3);
    EXPECT_EQ(later("tavro_dorvel_install", {{"kind", nullptr}}), R"(ok:{"exit":3})");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Install, IncompleteDownloads) {
    path_.add("cmd");
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::uint64_t> total;
    } cases[] = {{"fewer bytes than announced", "abc", 10}, {"more bytes than announced", "abcdef", 3}, {"an empty file", "", std::nullopt}};
    for (const auto& c : cases) {
        auto file = receive("setup.exe", c.bytes, c.total);
        EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download") << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
        EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("x")}}), "err:no download in progress") << c.what;
    }
    // The file grew behind the shell's back.
    auto file = receive("setup.exe", "abc", std::nullopt);
    tavro::test::write_file(file, "abcd");
    EXPECT_EQ(later("tavro_dorvel_install"), "err:incomplete download");
    EXPECT_TRUE(path_.calls().empty());
}

TEST_F(Install, WithoutCmdTheStartFailsAndTheFileStays) {
    auto file = receive("setup.exe", "abc", 3);
    EXPECT_EQ(later("tavro_dorvel_install"), "err:No such file or directory (os error 2)");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(later("tavro_dorvel_install"), "err:no download in progress");
}

TEST_F(Install, KindMustBeATextWhenGiven) {
    receive("setup.exe", "abc", 3);
    EXPECT_EQ(later("tavro_dorvel_install", {{"kind", 1}}),
              "err:invalid args `kind` for command `tavro_dorvel_install`: invalid type: integer `1`, expected a string");
    // Refused before the slot was touched.
    EXPECT_TRUE(catalog_->lock().value()->path.has_value());
}

}  // namespace
