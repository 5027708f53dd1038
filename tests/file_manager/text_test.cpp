// The answers written as JSON text are byte for byte what the value tree's dump writes: entries
// with awkward names, and a real folder listed against the listing built as a tree.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;
using weft::Json;

namespace {

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Names that need escaping or replacing, and names that only look like they might.
const std::string kAwkward[] = {
    "plain.txt",
    "quote\"d",
    "back\\slash",
    std::string("nul\0in", 6),
    "\x01\x02\x1f controls",
    "\b\f\n\r\t",
    "del\x7f",
    "caf\xC3\xA9",
    "\xF0\x9F\x98\x80 emoji",
    "bad \xE9 latin1",
    "lone \xFF and \xC3",
    "surrogate \xED\xA0\x80",
    "overlong \xC0\xAF",
    "</script>",
    "",
    ".hidden",
};

TEST(Text, EntriesWithAwkwardNamesAsTheDumpWritesThem) {
    for (const auto& name : kAwkward) {
        fm::EntryFacts f;
        f.created = std::numeric_limits<std::uint64_t>::max();
        f.dir = true;
        f.ext = name;
        f.hidden = true;
        f.modified = 0;
        f.name = name;
        f.path = "/some/" + name;
        f.size = 1234567890123ull;
        std::string text;
        fm::append_entry_json(text, f);
        EXPECT_EQ(text, dump(fm::entry_json(f))) << name;
    }
}

// The listing as the tree built it: every entry described in listing order, a stable sort by
// the entry order, then the dump.
std::string tree_listing(const std::string& path) {
    auto listing = fm::Listing::open(path);
    EXPECT_TRUE(listing);
    std::vector<Json> entries;
    while (auto item = listing->next())
        if (auto e = fm::fm_entry(fm::join(path, item->name))) entries.push_back(std::move(*e));
    std::stable_sort(entries.begin(), entries.end(), fm::fm_entry_order);
    auto up = fm::parent(path);
    Json answer = {{"entries", entries}, {"parent", up ? Json(fm::lossy_utf8(*up)) : Json(nullptr)}, {"path", path}};
    return dump(answer);
}

TEST(Text, ARealFolderListedAsTheTreeDumpsIt) {
    fmtest::Tree t;
    // The folder's own name is awkward too: the path is answered as received, invalid bytes and all.
    std::string folder = t.dir("we\"ird\x7f \xE9\x01");
    for (const auto& name : kAwkward) {
        if (name.empty() || name.find('\0') != std::string::npos) continue;
        write_file(folder + "/" + name, name);
    }
    // Case ties keep the listing's order; folders and links to folders sort first.
    for (auto n : {"Same", "same", "SAME", "sAme.TXT"}) write_file(folder + "/" + n, n);
    mkdir((folder + "/Dir").c_str(), 0755);
    mkdir((folder + "/dir \xE9").c_str(), 0555);
    symlink((folder + "/Dir").c_str(), (folder + "/dir-link").c_str());
    symlink((folder + "/plain.txt").c_str(), (folder + "/file-link.TXT").c_str());
    symlink((folder + "/missing").c_str(), (folder + "/dangling.Lnk").c_str());
    chmod((folder + "/plain.txt").c_str(), 0444);

    for (const std::string& path : {folder, folder + "/", folder + "/./", t.str()}) {
        auto text = fm::fm_list(path);
        ASSERT_TRUE(text) << text.error();
        EXPECT_EQ(text->text, tree_listing(path)) << path;
    }
    // A relative path: its parent is the empty text.
    ASSERT_EQ(chdir(t.str().c_str()), 0);
    auto relative = fm::fm_list("we\"ird\x7f \xE9\x01");
    auto expected = tree_listing("we\"ird\x7f \xE9\x01");
    ASSERT_EQ(chdir(t.root().parent_path().c_str()), 0);
    ASSERT_TRUE(relative) << relative.error();
    EXPECT_EQ(relative->text, expected);
}

}  // namespace
