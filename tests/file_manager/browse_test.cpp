// Entries, places and drives, listing, search and properties on real trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;
using weft::Json;

namespace {

Json listed(const std::string& path) {
    auto r = fm::fm_list(path);
    if (!r) return Json("error: " + r.error());
    return Json::parse(r->text);
}

std::vector<std::string> names(const Json& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e["name"].get<std::string>());
    return out;
}

TEST(Entry, FilesFoldersAndLinks) {
    fmtest::Tree t;
    t.file("Photo.JPG", "12345");
    t.file(".gitignore", "x");
    t.dir("sub");
    t.link("to-sub", t / "sub");
    t.link("dangling", t / "missing");
    t.file("ro.txt", "r");
    chmod((t / "ro.txt").c_str(), 0444);
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimes((t / "Photo.JPG").c_str(), times);

    auto photo = *fm::fm_entry(t / "Photo.JPG");
    EXPECT_EQ(photo["ext"], "jpg");
    EXPECT_EQ(photo["name"], "Photo.JPG");
    EXPECT_EQ(photo["path"], t / "Photo.JPG");
    EXPECT_EQ(photo["size"], 5);
    EXPECT_EQ(photo["modified"], 1000000000);
    EXPECT_EQ(photo["dir"], false);
    EXPECT_EQ(photo["hidden"], false);
    EXPECT_EQ(photo["readonly"], false);
    EXPECT_TRUE(photo["created"].is_number_unsigned());
    EXPECT_EQ(photo.dump().find("\"created\""), 1u);  // keys in ascending byte order

    auto git = *fm::fm_entry(t / ".gitignore");
    EXPECT_EQ(git["hidden"], true);
    EXPECT_EQ(git["ext"], "");
    EXPECT_EQ((*fm::fm_entry(t / "ro.txt"))["readonly"], true);

    auto to_sub = *fm::fm_entry(t / "to-sub");
    EXPECT_EQ(to_sub["link"], true);
    EXPECT_EQ(to_sub["dir"], true);
    EXPECT_EQ(to_sub["size"], 0);

    auto dangling = *fm::fm_entry(t / "dangling");
    EXPECT_EQ(dangling["link"], true);
    EXPECT_EQ(dangling["dir"], false);
    EXPECT_EQ(dangling["size"], (t / "missing").size());  // the link's own size: its target text

    auto root = *fm::fm_entry("/");
    EXPECT_EQ(root["name"], "/");
    EXPECT_EQ(root["ext"], "");
    EXPECT_EQ(root["dir"], true);
    EXPECT_EQ(root["size"], 0);
    auto dotdot = *fm::fm_entry(t / "sub/..");
    EXPECT_EQ(dotdot["name"], t / "sub/..");

    EXPECT_FALSE(fm::fm_entry(t / "missing"));
    EXPECT_FALSE(fm::fm_entry(std::string("/tm\0p", 5)));
}

TEST(Roots, PlacesUnderTheProfileAndDrives) {
    fmtest::Tree t;
    t.dir("Documents");
    t.dir("Music");
    t.file("Desktop");  // a file is no place
    setenv("USERPROFILE", t.str().c_str(), 1);
    auto r = fm::fm_roots();
    unsetenv("USERPROFILE");
    EXPECT_EQ(r["sep"], "/");
    EXPECT_EQ(r["places"], Json::parse(R"([{"id":"home","path":")" + t.str() + R"("},{"id":"documents","path":")" +
                                       (t / "Documents") + R"("},{"id":"music","path":")" + (t / "Music") + "\"}]"));
    ASSERT_FALSE(r["drives"].empty());
    EXPECT_EQ(r["drives"][0], Json({{"name", "/"}, {"path", "/"}}));
    for (std::size_t i = 1; i < r["drives"].size(); ++i) {
        EXPECT_EQ(r["drives"][i]["name"], r["drives"][i]["path"]);
        EXPECT_LT(r["drives"][i - 1]["path"].get<std::string>(), r["drives"][i]["path"].get<std::string>());
    }

    // Without USERPROFILE the profile folder is HOME; without either it is the empty text.
    EXPECT_EQ(fm::fm_roots()["places"][0]["path"], std::getenv("HOME"));
    std::string home = std::getenv("HOME");
    unsetenv("HOME");
    auto bare = fm::fm_roots();
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(bare["places"][0], Json({{"id", "home"}, {"path", ""}}));
}

TEST(List, OrderParentAndErrors) {
    fmtest::Tree t;
    for (auto n : {"b.txt", "A.txt", "Readme", "readme.txt"}) t.file(n);
    t.dir("z");
    t.dir("Y");
    t.link("a-link", t / "z");
    auto list = listed(t.str());
    EXPECT_EQ(names(list["entries"]),
              (std::vector<std::string>{"a-link", "Y", "z", "A.txt", "b.txt", "Readme", "readme.txt"}));
    EXPECT_EQ(list["path"], t.str());
    EXPECT_EQ(list["parent"], t.root().parent_path().string());
    EXPECT_EQ(list["entries"][1]["path"], t / "Y");

    EXPECT_EQ(listed(t.str() + "/")["entries"][1]["path"], t / "Y");  // no doubled separator
    EXPECT_EQ(fm::fm_list(t / "b.txt").error(), "Not a directory (os error 20)");
    EXPECT_EQ(fm::fm_list(t / "gone").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(fm::fm_list(std::string("/\0", 2)).error(), "Invalid argument (os error 22)");
}

TEST(List, InvalidNamesBecomeReplacementCharacters) {
    fmtest::Tree t;
    t.file("caf\xE9.txt");
    auto e = listed(t.str())["entries"][0];
    EXPECT_EQ(e["name"], "caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(e["path"], t / "caf\xEF\xBF\xBD.txt");
}

TEST(Search, MatchesNamesDepthFirstWithinLimits) {
    fmtest::Tree t;
    t.file("report.txt");
    t.dir("Reports");
    t.file("Reports/q1.txt");
    t.file("rep-dir/deep/REPLY.md");
    t.link("rep-loop", t.str());  // a link to the root: reported, never entered

    auto found = fm::fm_search(t.str(), "REP", 500);
    EXPECT_EQ(found["complete"], true);
    auto hits = names(found["entries"]);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{"REPLY.md", "Reports", "rep-dir", "rep-loop", "report.txt"}));

    struct Case {
        std::string root, query;
        std::uint64_t limit;
        std::size_t count;
        bool complete;
    };
    const Case cases[] = {
        {t.str(), "rep", 0, 0, false},           // no room for any hit
        {t.str(), "rep", 5, 5, false},           // exactly limit hits: not complete
        {t.str(), "", 3, 3, false},              // the empty query matches everything
        {t.str(), "", 100, 7, true},             // every entry below the root, never the root
        {t / "report.txt", "rep", 5, 0, true},   // a file lists nothing
        {t / "missing", "rep", 5, 0, true},
        {t.str(), "q1", 5, 1, true},             // the entry's own name, not its path
        {t.str(), "reports/", 5, 0, true},
    };
    for (const auto& c : cases) {
        auto r = fm::fm_search(c.root, c.query, c.limit);
        EXPECT_EQ(r["entries"].size(), c.count) << c.query << " " << c.limit;
        EXPECT_EQ(r["complete"], c.complete) << c.query << " " << c.limit;
    }
}

TEST(Search, VisitLimitEndsTheWalk) {
    fmtest::Tree t;
    // More entries than the walk may visit: the names hold no hit, so all are visited.
    for (int d = 0; d < 31; ++d) {
        auto folder = t.dir("d" + std::to_string(d));
        for (int i = 0; i < 10000; ++i) close(open((folder + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    auto r = fm::fm_search(t.str(), "zzz", 500);
    EXPECT_EQ(r["complete"], false);
    EXPECT_TRUE(r["entries"].empty());
    auto all = fm::fm_search(t / "d0", "zzz", 500);
    EXPECT_EQ(all["complete"], true);
}

TEST(Props, CountsFilesFoldersAndBytes) {
    fmtest::Tree t;
    t.file("a.txt", "0123456789");
    t.file("sub/b.txt", "01234");
    t.link("sub/up", t.str());  // a link counts as a file of its own size and is not entered
    t.dir("empty");

    auto props = *fm::fm_props(t.str());
    auto link_size = t.str().size();
    EXPECT_EQ(props["contains"], Json({{"bytes", 15 + link_size}, {"dirs", 2}, {"files", 3}}));
    EXPECT_EQ(props["dir"], true);
    EXPECT_EQ(props["name"], t.root().filename().string());

    EXPECT_EQ((*fm::fm_props(t / "empty"))["contains"], Json({{"bytes", 0}, {"dirs", 0}, {"files", 0}}));
    auto file = *fm::fm_props(t / "a.txt");
    EXPECT_FALSE(file.contains("contains"));
    EXPECT_EQ(file["size"], 10);
    EXPECT_EQ((*fm::fm_props(t / "sub/up"))["contains"]["files"], 3);  // a link to a folder is followed
    EXPECT_EQ(fm::fm_props(t / "missing").error(), "not found");
}

}  // namespace
