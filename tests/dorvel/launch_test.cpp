// tavro_dorvel_launch: the maker's name in the path, existence, the program of a folder, and the
// system's opener (a stand-in xdg-open that records the address it was given).
#include <tavro/product.hpp>

#include "dorvel/launch.hpp"
#include "fixture.hpp"
#include "support/stand_ins.hpp"

namespace {

using tavro::test::write_file;
using Argv = std::vector<std::string>;
namespace fs = std::filesystem;

class Launch : public tavro::test::SlotTest {
protected:
    void SetUp() override {
        SlotTest::SetUp();
        path_.add("xdg-open");
        apps_ = tmp_ / "Apps" / "Tavro Viewer";
        fs::create_directories(apps_);
    }
    std::string launch(const std::string& path) { return now("tavro_dorvel_launch", {{"path", path}}); }
    static std::string uri(const fs::path& p) {
        gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
        std::string out(u);
        g_free(u);
        return out;
    }
    fs::path apps_;
    tavro::test::StandInPath path_;
};

TEST_F(Launch, TheMakersNameInEitherScript) {
    EXPECT_EQ(launch("/opt/Other/app.exe"), "err:not a Tavro program");
    EXPECT_EQ(launch(""), "err:not a Tavro program");
    EXPECT_EQ(launch("/opt/TAVRO/app.exe"), "err:not installed");
    EXPECT_EQ(launch("/opt/" + std::string(tavro::product::maker_name_fa) + "/app.exe"), "err:not installed");
    EXPECT_TRUE(path_.calls().empty());
}

TEST_F(Launch, AFileOpensThroughTheSystem) {
    const auto file = apps_ / "viewer.exe";
    write_file(file, "");
    EXPECT_EQ(launch("\"" + file.string() + "\""), "ok:null");
    // The opener is not waited for: one at a time, so the records come in order.
    EXPECT_EQ(path_.wait_calls(1), (std::vector<Argv>{{"xdg-open", uri(file)}}));
    const auto doc = apps_ / "readme.txt";  // any kind of file
    write_file(doc, "");
    EXPECT_EQ(launch(doc.string()), "ok:null");
    EXPECT_EQ(path_.wait_calls(2), (std::vector<Argv>{{"xdg-open", uri(file)}, {"xdg-open", uri(doc)}}));
}

TEST_F(Launch, AFolderOpensItsFirstProgram) {
    for (const char* name : {"app.exe", "unins000.exe", "Setup.exe", "notes.txt"}) write_file(apps_ / name, "");
    fs::create_directories(apps_ / "sub");
    write_file(apps_ / "sub" / "A.exe", "");  // subfolders are not looked into
    EXPECT_EQ(launch(apps_.string()), "ok:null");
    EXPECT_EQ(path_.wait_calls(1), (std::vector<Argv>{{"xdg-open", uri(apps_ / "Setup.exe")}}));
}

TEST_F(Launch, AFolderWithoutAProgram) {
    write_file(apps_ / "Uninstall.exe", "");
    write_file(apps_ / "UNINS001.EXE", "");
    EXPECT_EQ(launch(apps_.string()), "err:no program in this folder");
    // A folder whose name ends in ".exe" counts as a program.
    fs::create_directories(apps_ / "Tool.EXE");
    EXPECT_EQ(launch(apps_.string()), "ok:null");
    EXPECT_EQ(path_.wait_calls(1), (std::vector<Argv>{{"xdg-open", uri(apps_ / "Tool.EXE")}}));
}

TEST_F(Launch, ReceivedInstallersNeverStartFromHere) {
    now("tavro_dorvel_begin", {{"filename", "setup.exe"}});
    now("tavro_update_begin", {{"filename", "shell.exe"}});
    fs::create_directory_symlink(catalog_dir(), apps_ / "via-link");
    for (const auto& p : {catalog_dir() / "setup.exe", catalog_dir(), update_dir() / "shell.exe", update_dir(),
                          apps_ / "via-link" / "setup.exe", catalog_dir() / ".." / "tavro-dorvel"})
        EXPECT_EQ(launch(p.string()), "err:not installed") << p;
    EXPECT_TRUE(path_.calls().empty());
}

TEST_F(Launch, AFoldersProgramLinkedIntoADownloadFolder) {
    now("tavro_dorvel_begin", {{"filename", "setup.exe"}});
    fs::create_symlink(catalog_dir() / "setup.exe", apps_ / "App.exe");
    EXPECT_EQ(launch(apps_.string()), "err:not installed");
    EXPECT_TRUE(path_.calls().empty());
}

TEST(CatalogDir, AnUnreadableEntryIsSkipped) {
    std::vector<weft::Result<std::string>> entries{std::string("b.exe"), weft::fail("Input/output error (os error 5)"),
                                                   std::string("A.EXE"), std::string("unins1.exe")};
    std::size_t at = 0;
    auto listed = tavro::dorvel::list_catalog_dir("/f", [&]() -> std::optional<weft::Result<std::string>> {
        if (at == entries.size()) return std::nullopt;
        return entries[at++];
    });
    EXPECT_EQ(listed, (std::vector<fs::path>{"/f/A.EXE", "/f/b.exe"}));
}

TEST_F(Launch, WithoutTheOpener) {
    path_.remove("xdg-open");
    write_file(apps_ / "viewer.exe", "");
    EXPECT_EQ(launch((apps_ / "viewer.exe").string()), "err:No such file or directory (os error 2)");
}

}  // namespace
