// Path parts, text, times, the listing order and free names.
#include <gtest/gtest.h>

#include "file_manager/entry.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;

namespace {

// The brackets tell an empty value from an absent one: "name." has the extension "<>", while "a"
// has "none".
std::string opt(const std::optional<std::string_view>& v) { return v ? "<" + std::string(*v) + ">" : "none"; }
std::string opt(const std::optional<std::string>& v) { return v ? "<" + *v + ">" : "none"; }

TEST(PathParts, NameExtensionStemParent) {
    struct Case {
        const char *path, *name, *ext, *stem, *parent;
    };
    // Trailing slashes and "." parts are ignored, and ".." counts as no name. The extension starts
    // at the last dot unless that dot opens the name, so ".env" is all stem while "..x" splits
    // into "." and "x".
    const Case cases[] = {
        {"/a/b/", "<b>", "none", "b", "</a>"},
        {"/a/./b/.", "<b>", "none", "b", "</a>"},
        {"/", "none", "none", "", "none"},
        {"", "none", "none", "", "none"},
        {"/a/..", "none", "none", "", "</a>"},
        {"a", "<a>", "none", "a", "<>"},
        {"/x", "<x>", "none", "x", "</>"},
        {"/t/.env", "<.env>", "none", ".env", "</t>"},
        {"/t/archive.tar.gz", "<archive.tar.gz>", "<gz>", "archive.tar", "</t>"},
        {"/t/Photo.JPG", "<Photo.JPG>", "<JPG>", "Photo", "</t>"},
        {"/t/name.", "<name.>", "<>", "name", "</t>"},
        {"/t/..x", "<..x>", "<x>", ".", "</t>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opt(fm::file_name(c.path)), c.name) << c.path;
        EXPECT_EQ(opt(fm::extension(c.path)), c.ext) << c.path;
        EXPECT_EQ(fm::stem(c.path), c.stem) << c.path;
        EXPECT_EQ(opt(fm::parent(c.path)), c.parent) << c.path;
    }
}

TEST(PathParts, JoinReplaceAndInside) {
    EXPECT_EQ(fm::join("/t", "a"), "/t/a");
    EXPECT_EQ(fm::join("/t/", "a"), "/t/a");
    EXPECT_EQ(fm::join("", "a"), "a");
    EXPECT_EQ(fm::with_file_name("/t/a.txt", "b"), "/t/b");
    EXPECT_EQ(fm::with_file_name("/t/a/", "b"), "/t/b");
    EXPECT_EQ(fm::with_file_name("/", "b"), "/b");
    // Since ".." is not a file name, there is nothing to replace and the new name is appended.
    EXPECT_EQ(fm::with_file_name("/t/..", "b"), "/t/../b");

    // The first path is tested against the second as folder, and a path counts as inside itself.
    // Whole parts are compared, not characters, which is why "/ab" is not inside "/a".
    EXPECT_TRUE(fm::is_inside("/a", "/a"));
    EXPECT_TRUE(fm::is_inside("/a/b", "/a/"));
    EXPECT_TRUE(fm::is_inside("/a/./b", "/a"));
    EXPECT_FALSE(fm::is_inside("/ab", "/a"));
    EXPECT_FALSE(fm::is_inside("/a", "/a/b"));
}

TEST(Text, InvalidBytesAndLowerCase) {
    EXPECT_EQ(fm::lossy_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // E9 would open a three-byte sequence, but "z" cannot continue it, so only that byte is
    // replaced and "z" is kept.
    EXPECT_EQ(fm::lossy_utf8("a\xE9z"), "a\xEF\xBF\xBDz");            // Latin-1 byte
    EXPECT_EQ(fm::lossy_utf8("a\xE2\x82"), "a\xEF\xBF\xBD");           // a cut sequence is one U+FFFD
    // After ED, a second byte of A0 is not allowed, so no valid prefix forms and the three bytes
    // are replaced one by one. Above, E2 82 is a valid start and yields a single mark.
    EXPECT_EQ(fm::lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(fm::lower("ReadMe.TXT"), "readme.txt");
    EXPECT_EQ(fm::lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
    // The NUL is data: lowering carries on past it and still turns "A" into "a".
    EXPECT_EQ(fm::lower(std::string("\xC3\x89\0A", 4)), std::string("\xC3\xA9\0a", 4));
}

// An absent time and one before 1970 both become 0, as the result is unsigned.
TEST(Entry, UnixSeconds) {
    EXPECT_EQ(fm::fm_unix_seconds(std::nullopt), 0u);
    EXPECT_EQ(fm::fm_unix_seconds(-1), 0u);
    EXPECT_EQ(fm::fm_unix_seconds(0), 0u);
    EXPECT_EQ(fm::fm_unix_seconds(1700000000), 1700000000u);
}

TEST(Entry, ListingOrder) {
    using J = weft::Json;
    // The expected order is folders, then files, then rows with no "dir" key, with letter case
    // ignored inside each group. A missing name sorts like an empty one, ahead of "A". "Readme"
    // precedes "readme.txt" as its prefix, and the accented name comes after "z" because its bytes
    // are higher than ASCII.
    std::vector<J> rows = {{{"dir", false}, {"name", "b"}},  {{"dir", true}, {"name", "Z"}},
                           {{"dir", false}, {"name", "A"}},  {{"dir", true}, {"name", "a"}},
                           {{"name", "no dir"}},             {{"dir", false}, {"name", "readme.txt"}},
                           {{"dir", false}, {"name", "Readme"}}, {{"dir", false}},
                           {{"dir", false}, {"name", "\xC3\x89t\xC3\xA9"}}, {{"dir", false}, {"name", "z"}}};
    std::stable_sort(rows.begin(), rows.end(), fm::fm_entry_order);
    std::vector<std::string> names;
    // A "-" stands for a missing name and a trailing "?" for a missing "dir" key, so incomplete
    // rows stay recognisable in the result.
    for (const auto& r : rows) names.push_back(r.value("name", std::string("-")) + (r.contains("dir") ? "" : "?"));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "Z", "-", "A", "b", "Readme", "readme.txt", "z",
                                               "\xC3\x89t\xC3\xA9", "no dir?"}));
}

// Numbering starts at 2 and goes before the last extension only, giving "archive.tar (2).gz". A
// name without an extension, such as ".env", takes the number at its end.
TEST(Entry, UniquePath) {
    fmtest::Tree t;
    EXPECT_EQ(*fm::fm_unique_path(t / "free.txt"), t / "free.txt");
    t.file("a.txt");
    t.file("a (2).txt");
    EXPECT_EQ(*fm::fm_unique_path(t / "a.txt"), t / "a (3).txt");
    t.dir("folder");
    EXPECT_EQ(*fm::fm_unique_path(t / "folder"), t / "folder (2)");
    t.file(".env");
    EXPECT_EQ(*fm::fm_unique_path(t / ".env"), t / ".env (2)");
    t.file("archive.tar.gz");
    EXPECT_EQ(*fm::fm_unique_path(t / "archive.tar.gz"), t / "archive.tar (2).gz");
    t.link("dangling", t / "missing");  // a link exists even when its target does not
    EXPECT_EQ(*fm::fm_unique_path(t / "dangling"), t / "dangling (2)");

    // With "a.txt" and "a (2).txt" already there, filling 3 to 9998 leaves 9999 as the last number
    // tried. Once that is taken too, the call returns an error instead of going on to 10000.
    for (int n = 3; n <= 9998; ++n) t.file("a (" + std::to_string(n) + ").txt");
    EXPECT_EQ(*fm::fm_unique_path(t / "a.txt"), t / "a (9999).txt");
    t.file("a (9999).txt");
    auto full = fm::fm_unique_path(t / "a.txt");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "a file with this name already exists");
}

}  // namespace
