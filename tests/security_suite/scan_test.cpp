// The test-signature check, the tree walk and the three scan bodies on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "security_suite/scanning.hpp"

namespace {

using namespace tavro::security_suite;
using sectest::eicar;
using sectest::TempDir;
using weft::Json;

// Writes the test string into real files and follows it through the scans. eicar_check answers a
// signature name or nothing for one file, and security_scan_walk adds a tree's count and findings
// to what the caller passes in. av_scan, usb_scan and download_check answer with JSON, in which
// finding gives the expected entry for a hit. Two tests change HOME and one also the current
// folder, which belong to the whole process and must be put back before other tests run.
Json finding(const std::string& path) { return {{"path", path}, {"signature", "EICAR-Test-File"}}; }

TEST(EicarCheck, FindsTheStringWhereverItStandsInTheFile) {
    TempDir dir;
    const std::string meg(1024 * 1024, 'z');
    std::string lower = eicar();
    // tolower is undefined for negative values, which a plain char may hold, hence the detour over
    // unsigned char.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The two edge cases split the 68 bytes differently. With 65536 - 30 bytes in front, 30 fall
    // before the edge and 38 after it; with 3 * 65536 - 67, all but the last byte come before. A
    // search that forgets the end of the previous read would miss both.
    struct Case {
        const char* what;
        std::string content;
        bool infected;
    } cases[] = {
        {"the whole file", eicar(), true},
        {"after a megabyte", meg + eicar(), true},
        {"followed by a newline", eicar() + "\n", true},
        // Reads go 64 KiB at a time: the string straddles the first edge, and a later one.
        {"across a buffer edge", std::string(65536 - 30, 'a') + eicar() + "tail", true},
        {"across a later edge", std::string(3 * 65536 - 67, 'a') + eicar(), true},
        {"after bytes that are not UTF-8", std::string("\xff\xfe\xc3", 3) + eicar(), true},
        {"67 characters", eicar().substr(0, 67), false},
        {"lower case", lower, false},
        {"broken in two", eicar().substr(0, 40) + "\n" + eicar().substr(40), false},
        {"empty", "", false},
    };
    int i = 0;
    for (const auto& c : cases) {
        auto path = dir.write("f" + std::to_string(i++), c.content);
        auto got = eicar_check(path);
        EXPECT_EQ(got.has_value(), c.infected) << c.what;
        if (got) {
            EXPECT_EQ(*got, "EICAR-Test-File");
        }
    }
}

TEST(EicarCheck, AnythingButAReadableRegularFileIsClean) {
    TempDir dir;
    auto fifo = dir.at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Neither a FIFO without a writer nor a device that never ends holds the check.
    EXPECT_FALSE(eicar_check(fifo));
    EXPECT_FALSE(eicar_check("/dev/zero"));
    EXPECT_FALSE(eicar_check(dir.str()));
    EXPECT_FALSE(eicar_check(dir.at("missing")));
    EXPECT_FALSE(eicar_check(""));
}

// root/a/eicar.com (infected), root/a/clean.txt, root/b/loop -> root (a cycle of links),
// root/b/up -> ../a (a second way into a), root/fifo, root/dangling -> nowhere.
class WalkTree : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running on a half-built tree. The link
    // b/up is not made here; the test that needs it adds it.
    void SetUp() override {
        tree.write("a/eicar.com", eicar());
        tree.write("a/clean.txt", "hello");
        tree.mkdir("b");
        ASSERT_EQ(symlink(tree.str().c_str(), tree.at("b/loop").c_str()), 0);
        ASSERT_EQ(mkfifo(tree.at("fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink("nowhere", tree.at("dangling").c_str()), 0);
    }
    TempDir tree;
};

TEST_F(WalkTree, EndsOnACycleOfLinksAndExaminesEveryFileOnce) {
    std::uint64_t count = 0;
    Json findings = Json::array();
    security_scan_walk(tree.str(), count, findings);
    // eicar.com, clean.txt, the FIFO and the dangling link (examined, clean).
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(findings, Json::array({finding(tree.at("a/eicar.com"))}));
}

TEST_F(WalkTree, AFolderReachedTwiceIsWalkedOnce) {
    // A relative target is resolved from the folder holding the link, so "../a" seen from b is the
    // tree's a.
    ASSERT_EQ(symlink("../a", tree.at("b/up").c_str()), 0);
    std::uint64_t count = 0;
    Json findings = Json::array();
    security_scan_walk(tree.str(), count, findings);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(findings.size(), 1u);
    const std::string path = findings[0]["path"];
    // Directory order is not fixed, so the walk may enter the folder by either route. Which path
    // is reported depends on that, but there is only one.
    EXPECT_TRUE(path == tree.at("a/eicar.com") || path == tree.at("b/up/eicar.com")) << path;
}

TEST_F(WalkTree, AddsToTheCallersCountsAndJoinsOntoATrailingSlash) {
    // Starting from 10 and one earlier finding shows that the walk adds to both instead of
    // resetting them: two files make 12.
    std::uint64_t count = 10;
    Json findings = Json::array({finding("earlier")});
    security_scan_walk(tree.at("a") + "/", count, findings);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(findings, Json::array({finding("earlier"), finding(tree.at("a/eicar.com"))}));
}

TEST(Walk, FindingsNameTheFileInUnicode) {
    TempDir tree;
    // The name holds a byte that is not UTF-8. The finding carries a replacement mark instead, so
    // the path can go into JSON but no longer names the file byte for byte.
    tree.write("bad\xff.com", eicar());
    std::uint64_t count = 0;
    Json findings = Json::array();
    security_scan_walk(tree.str(), count, findings);
    EXPECT_EQ(findings, Json::array({finding(tree.at("bad\uFFFD.com"))}));
    EXPECT_NO_THROW(findings.dump());
}

TEST(AvScan, ChoosesTheRootByMode) {
    TempDir home;
    home.write("docs/eicar.txt", eicar());
    home.write("docs/note.txt", "x");
    TempDir other;
    auto single = other.write("one.bin", eicar());
    sectest::EnvVar set_home("HOME", home.str().c_str());

    for (const char* mode : {"full", "quick"}) {
        auto r = av_scan(mode, other.str());  // the path plays no part in these modes
        ASSERT_TRUE(r) << mode;
        EXPECT_EQ(*r, (Json{{"files", {finding(home.at("docs/eicar.txt"))}},
                            {"infected", 1},
                            {"mode", mode},
                            {"root", home.str()},
                            {"scanned", 2}}))
            << mode;
    }
    auto file = av_scan("custom", single);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["scanned"], 1);
    EXPECT_EQ((*file)["files"], Json::array({finding(single)}));

    // A path that does not exist is no error: it counts as one examined file without a finding,
    // like the dangling link in the walk.
    auto missing = av_scan("custom", other.at("missing"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (Json{{"files", Json::array()},
                              {"infected", 0},
                              {"mode", "custom"},
                              {"root", other.at("missing")},
                              {"scanned", 1}}));

    // Modes are compared exactly, including case, and an empty mode has no default.
    for (const char* mode : {"Full", "", "CUSTOM", "fast"}) {
        auto bad = av_scan(mode, std::nullopt);
        ASSERT_FALSE(bad) << mode;
        EXPECT_EQ(bad.error(), "unknown scan mode");
    }
}

TEST(AvScan, WithoutAPathOrAHomeTheCurrentFolderIsScanned) {
    TempDir cwd;
    cwd.write("x/e.com", eicar());
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    sectest::EnvVar no_home("HOME", nullptr);
    auto custom = av_scan("custom", std::nullopt);
    auto full = av_scan("full", std::nullopt);
    // Put back before the ASSERTs, since a failed one returns at once and would leave later tests
    // in a folder that is about to be removed.
    std::filesystem::current_path(old);
    ASSERT_TRUE(custom);
    ASSERT_TRUE(full);
    for (const auto& r : {*custom, *full}) {
        EXPECT_EQ(r["root"], ".");
        EXPECT_EQ(r["scanned"], 1);
        // Paths are joined onto the root as given, so they stay relative and start with "./".
        EXPECT_EQ(r["files"], Json::array({finding("./x/e.com")}));
    }
}

TEST(UsbScan, ChecksOneLevelAndCountsEveryEntry) {
    TempDir drive;
    drive.write("top.com", eicar());
    drive.write("deeper/inner.com", eicar());
    drive.write("readme.txt", "hi");
    ASSERT_EQ(mkfifo(drive.at("pipe").c_str(), 0600), 0);
    // The four entries are top.com, deeper, readme.txt and the pipe. The folder counts as an
    // entry, but the infected file inside it is not looked at.
    EXPECT_EQ(usb_scan(drive.str()), (Json{{"infected", {finding(drive.at("top.com"))}},
                                           {"path", drive.str()},
                                           {"scanned", 4}}));

    TempDir empty;
    const Json nothing = Json::array();
    EXPECT_EQ(usb_scan(empty.str()), (Json{{"infected", nothing}, {"path", empty.str()}, {"scanned", 0}}));
    // A file is not checked at all.
    const auto file = drive.at("top.com");
    // The count is 0 here, whereas av_scan in custom mode takes a single file and counts 1.
    EXPECT_EQ(usb_scan(file), (Json{{"infected", nothing}, {"path", file}, {"scanned", 0}}));
}

TEST(DownloadCheck, AnswersTheSignatureOrNull) {
    TempDir dir;
    // The 5000 zero bytes in front make sure the search does not stop at the first zero as a C
    // string would.
    auto bad = dir.write("setup.exe", std::string(5000, '\0') + eicar());
    auto good = dir.write("ok.exe", "MZ");
    EXPECT_EQ(download_check(bad), (Json{{"infected", true}, {"path", bad}, {"signature", "EICAR-Test-File"}}));
    // A folder and an absent path get the same answer as a file without the string, and the
    // signature key stays present as null.
    for (const auto& p : {good, dir.str(), dir.at("missing")})
        EXPECT_EQ(download_check(p), (Json{{"infected", false}, {"path", p}, {"signature", nullptr}})) << p;
}

}  // namespace
