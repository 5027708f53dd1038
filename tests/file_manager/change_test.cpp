// Creating, renaming, moving, copying and trashing on real trees.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/rename_entry.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;
namespace fs = std::filesystem;
using weft::Json;

namespace {

Json path_of(const std::string& p) { return {{"path", p}}; }
Json done(int n) { return {{"done", n}}; }

TEST(Create, NewFileAndFolderTakeAFreeName) {
    fmtest::Tree t;
    t.file("a.txt", "keep");
    EXPECT_EQ(*fm::fm_new_file(t / "a.txt"), path_of(t / "a (2).txt"));
    EXPECT_EQ(fmtest::read_all(t / "a.txt"), "keep");
    EXPECT_TRUE(fs::is_regular_file(t / "a (2).txt"));
    EXPECT_EQ(fs::file_size(t / "a (2).txt"), 0u);

    EXPECT_EQ(*fm::fm_mkdir(t / "new/deeper"), path_of(t / "new/deeper"));
    EXPECT_TRUE(fs::is_directory(t / "new/deeper"));
    EXPECT_EQ(*fm::fm_mkdir(t / "new"), path_of(t / "new (2)"));

    EXPECT_EQ(fm::fm_new_file(t / "nope/x.txt").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(fm::fm_mkdir(t / "a.txt/x").error(), "Not a directory (os error 20)");
    EXPECT_EQ(fm::fm_new_file(t.str() + std::string("/a\0b", 4)).error(), "Invalid argument (os error 22)");
}

TEST(Rename, RefusalsAndNewPaths) {
    fmtest::Tree t;
    t.file("x.txt", "x");
    t.file("other.txt", "o");
    t.file("folder/inner.txt", "i");
    struct Case {
        std::string name, error;
    };
    const Case refused[] = {
        {"x.txt", "a file with this name already exists"},
        {"other.txt", "a file with this name already exists"},
        {"", "invalid name"},
    };
    for (const auto& c : refused) EXPECT_EQ(fm::fm_rename(t / "x.txt", c.name).error(), c.error) << c.name;
    for (char bad : std::string("/\\:*?\"<>|"))
        EXPECT_EQ(fm::fm_rename(t / "x.txt", std::string("a") + bad + "b").error(), "invalid name") << bad;
    t.link("dangling", t / "nowhere");  // an entry that exists only as a link still takes the name
    EXPECT_EQ(fm::fm_rename(t / "x.txt", "dangling").error(), "a file with this name already exists");

    EXPECT_EQ(*fm::fm_rename(t / "folder", "renamed"), path_of(t / "renamed"));
    EXPECT_EQ(fmtest::read_all(t / "renamed/inner.txt"), "i");
    EXPECT_EQ(*fm::fm_rename(t / "x.txt", "y.txt"), path_of(t / "y.txt"));
    EXPECT_EQ(fm::fm_rename(t / "missing", "z").error(), "No such file or directory (os error 2)");
}

TEST(Copy, TreesAndFreeNames) {
    fmtest::Tree t;
    t.file("src/a.txt", "alpha");
    t.file("src/sub/b.txt", "beta");
    t.dir("src/empty");
    t.link("src/to-b", t / "src/sub/b.txt");
    chmod((t / "src/a.txt").c_str(), 0640);
    t.dir("dest");
    t.file("x.txt", "x");

    EXPECT_EQ(*fm::fm_copy({t / "src", t / "x.txt"}, t / "dest"), done(2));
    EXPECT_EQ(fmtest::read_all(t / "dest/src/a.txt"), "alpha");
    EXPECT_EQ(fmtest::read_all(t / "dest/src/sub/b.txt"), "beta");
    EXPECT_TRUE(fs::is_directory(t / "dest/src/empty"));
    EXPECT_FALSE(fs::is_symlink(t / "dest/src/to-b"));  // links are followed
    EXPECT_EQ(fmtest::read_all(t / "dest/src/to-b"), "beta");
    EXPECT_EQ(fs::status(t / "dest/src/a.txt").permissions(), fs::perms(0640));
    EXPECT_EQ(fmtest::read_all(t / "src/a.txt"), "alpha");

    // Into the folder that holds it: a copy beside it under the first free name.
    EXPECT_EQ(*fm::fm_copy({t / "x.txt"}, t.str()), done(1));
    EXPECT_EQ(fmtest::read_all(t / "x (2).txt"), "x");
    EXPECT_EQ(*fm::fm_copy({}, t / "dest"), done(0));
}

TEST(Copy, StopsAtTheFirstFailureKeepingWhatWasCopied) {
    fmtest::Tree t;
    t.file("src/a.txt", "a");
    t.link("src/b-broken", t / "missing");
    t.file("src/c.txt", "c");
    t.dir("dest");
    auto r = fm::fm_copy({t / "src"}, t / "dest");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(fs::is_directory(t / "dest/src"));

    EXPECT_EQ(fm::fm_copy({t / "src/.."}, t / "dest").error(), "bad source");
}

// Pipes are made anew (never opened, which would block); sockets and devices hold no data and
// are left out of a tree, and refused as the source itself.
TEST(Copy, PipesSocketsAndDevicesInATree) {
    fmtest::Tree t;
    t.file("src/a.txt", "a");
    ASSERT_EQ(mkfifo((t / "src/pipe").c_str(), 0640), 0);
    t.file("src/sub/b.txt", "b");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock_path = t / "src/sub/sock";
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device only where this process may make one.
    bool device = mknod((t / "src/sub/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    t.file("src/z.txt", "z");
    t.dir("dest");

    ASSERT_EQ(*fm::fm_copy({t / "src"}, t / "dest"), done(1));
    EXPECT_TRUE(fs::is_fifo(t / "dest/src/pipe"));
    EXPECT_EQ(fmtest::read_all(t / "dest/src/a.txt"), "a");
    EXPECT_EQ(fmtest::read_all(t / "dest/src/sub/b.txt"), "b");
    EXPECT_EQ(fmtest::read_all(t / "dest/src/z.txt"), "z");
    EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dest/src/sub/sock")));
    if (device) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dest/src/sub/null")));
    }

    EXPECT_EQ(*fm::fm_copy({t / "src/pipe"}, t / "dest"), done(1));
    EXPECT_TRUE(fs::is_fifo(t / "dest/pipe"));
    EXPECT_EQ(fm::fm_copy({sock_path}, t / "dest").error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dest/sock")));
    close(sock);
}

// The copy holds no folder open per level: a tree deeper than the descriptors this process may
// open is copied whole.
TEST(Copy, ATreeDeeperThanTheDescriptorLimit) {
    fmtest::Tree t;
    std::string rel = "src";
    for (int i = 0; i < 80; ++i) rel += "/d";
    t.file(rel + "/leaf.txt", "deep");
    t.dir("dest");

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // A limit that leaves 24 descriptors free below it (the ones already open stay usable).
    std::set<int> open_fds;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) open_fds.insert(std::stoi(e.path().filename()));
    int limit = 0;
    for (int free_fds = 0; free_fds < 24; ++limit)
        if (!open_fds.count(limit)) ++free_fds;
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    auto r = fm::fm_copy({t / "src"}, t / "dest");
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, done(1));
    EXPECT_EQ(fmtest::read_all(t / ("dest/" + rel + "/leaf.txt")), "deep");
}

TEST(Copy, ALinkToAnAncestorEndsTheCopy) {
    fmtest::Tree t;
    t.link("src/sub/up", t / "src");
    t.dir("dest");
    auto r = fm::fm_copy({t / "src"}, t / "dest");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_directory(t / "dest/src/sub"));  // what was copied stays
    EXPECT_FALSE(fs::exists(t / "dest/src/sub/up"));

    // A move that must copy keeps its source when the copy fails.
    auto moved = fm::fm_move({t / "src"}, t / "elsewhere/new");
    EXPECT_EQ(moved.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_symlink(t / "src/sub/up"));
}

TEST(Transfer, NeverIntoItself) {
    fmtest::Tree t;
    t.dir("a/b");
    t.dir("ab");
    t.link("via", t / "a");
    t.link("a/b/loop", t / "a");
    const std::string refused[] = {
        t / "a",     t / "a/b",      t / "a/./b/", t / "via/b", t / "a/b/loop", t / "a/b/../b/new",
        t / "via/new/deeper",  // a destination that does not exist yet, through a link
    };
    for (const auto& dest : refused) {
        EXPECT_EQ(fm::fm_copy({t / "a"}, dest).error(), "cannot copy a folder into itself") << dest;
        EXPECT_EQ(fm::fm_move({t / "a"}, dest).error(), "cannot move a folder into itself") << dest;
    }
    fs::remove(t / "a/b/loop");
    EXPECT_EQ(*fm::fm_copy({t / "a"}, t / "ab"), done(1));  // "ab" is not inside "a"
    EXPECT_EQ(*fm::fm_move({t / "a"}, t / "ab"), done(1));
    EXPECT_TRUE(fs::is_directory(t / "ab/a"));
    EXPECT_TRUE(fs::is_directory(t / "ab/a (2)/b"));
    EXPECT_FALSE(fs::exists(t / "a"));
}

TEST(Move, RenamesUnderAFreeName) {
    fmtest::Tree t;
    t.file("x.txt", "x");
    t.file("t/a.txt", "a");
    t.file("t/b.txt", "b");
    t.dir("dest");
    EXPECT_EQ(*fm::fm_move({t / "x.txt"}, t.str()), done(1));
    EXPECT_FALSE(fs::exists(t / "x.txt"));
    EXPECT_EQ(fmtest::read_all(t / "x (2).txt"), "x");

    // A bad source ends the list: the earlier source stays moved, the later is not looked at.
    auto r = fm::fm_move({t / "t/a.txt", t / "t/..", t / "t/b.txt"}, t / "dest");
    EXPECT_EQ(r.error(), "bad source");
    EXPECT_TRUE(fs::exists(t / "dest/a.txt"));
    EXPECT_TRUE(fs::exists(t / "t/b.txt"));

    // A link is moved as itself.
    t.link("ln", t / "t");
    EXPECT_EQ(*fm::fm_move({t / "ln"}, t / "t"), done(1));
    EXPECT_TRUE(fs::is_symlink(t / "t/ln"));
}

TEST(Move, IntoAMissingFolderCopiesThenTrashes) {
    fmtest::Tree t;
    t.file("folder/inner.txt", "i");
    t.file("file.txt", "f");
    // The rename cannot reach a missing folder; the copy creates it, then the source is trashed.
    EXPECT_EQ(*fm::fm_move({t / "folder"}, t / "missing/deeper"), done(1));
    EXPECT_EQ(fmtest::read_all(t / "missing/deeper/folder/inner.txt"), "i");
    EXPECT_FALSE(fs::exists(t / "folder"));
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_TRUE(fs::exists(trash + "/info/folder.trashinfo"));

    EXPECT_EQ(fm::fm_move({t / "file.txt"}, t / "none/x").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(fmtest::read_all(t / "file.txt"), "f");
}

TEST(Trash, IntoTheRealTrash) {
    fmtest::Tree t;
    std::string name = "trash-me-" + std::to_string(getpid()) + ".txt";
    t.file(name, "bye");
    t.dir("sub");
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    ASSERT_EQ(chdir(t.str().c_str()), 0);
    auto r = fm::fm_trash({name, t / "sub"});  // relative paths against the current folder
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, done(2));
    EXPECT_FALSE(fs::exists(t / name));
    EXPECT_EQ(fmtest::read_all(trash + "/files/" + name), "bye");
    auto info = fmtest::read_all(trash + "/info/" + name + ".trashinfo");
    EXPECT_NE(info.find("Path=" + t.str() + "/" + name), std::string::npos) << info;

    EXPECT_EQ(*fm::fm_trash({}), done(0));
    struct Case {
        std::string path, error;
    };
    const Case failures[] = {
        {t / "none/x", "trash: cannot resolve the path: No such file or directory (os error 2)"},
        {"", "trash: cannot resolve the path: the path is empty"},
        {std::string("/a\0b", 4), "trash: cannot resolve the path: Invalid argument (os error 22)"},
    };
    for (const auto& c : failures) EXPECT_EQ(fm::fm_trash({c.path}).error(), c.error) << c.path;
    auto missing = fm::fm_trash({t / "missing"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("trash: cannot move the item to the trash: ", 0), 0u) << missing.error();
}

// File systems that refuse the no-replace rename (EINVAL or ENOSYS) still rename without
// replacing: a file through a second name, a folder after a test.
TEST(Rename, WhereTheNoReplaceRenameIsRefused) {
    for (int refusal : {EINVAL, ENOSYS}) {
        static int forced;
        forced = refusal;
        auto saved = fm::no_replace_rename;
        fm::no_replace_rename = [](const char*, const char*) {
            errno = forced;
            return -1;
        };
        fmtest::Tree t;
        t.file("a.txt", "a");
        t.file("taken.txt", "theirs");
        t.file("folder/inner.txt", "i");
        t.dir("other");
        t.link("ln", t / "folder");

        EXPECT_EQ(*fm::fm_rename(t / "a.txt", "b.txt"), path_of(t / "b.txt"));
        EXPECT_EQ(fmtest::read_all(t / "b.txt"), "a");
        EXPECT_FALSE(fs::exists(t / "a.txt"));
        EXPECT_EQ(fs::hard_link_count(t / "b.txt"), 1u);
        EXPECT_EQ(fm::rename_entry(t / "b.txt", t / "taken.txt").error(), "File exists (os error 17)");
        EXPECT_EQ(fmtest::read_all(t / "taken.txt"), "theirs");
        EXPECT_TRUE(fs::exists(t / "b.txt"));

        EXPECT_EQ(*fm::fm_rename(t / "folder", "renamed"), path_of(t / "renamed"));
        EXPECT_EQ(fmtest::read_all(t / "renamed/inner.txt"), "i");
        EXPECT_EQ(fm::rename_entry(t / "renamed", t / "other").error(), "File exists (os error 17)");
        EXPECT_TRUE(fs::is_directory(t / "renamed"));
        EXPECT_EQ(*fm::fm_rename(t / "ln", "ln2"), path_of(t / "ln2"));  // a link is renamed as itself
        EXPECT_TRUE(fs::is_symlink(t / "ln2"));
        EXPECT_EQ(fm::fm_rename(t / "missing", "z").error(), "No such file or directory (os error 2)");

        // A move renames under the fallback too: the same file, not a copy.
        struct stat before {}, after {};
        ASSERT_EQ(stat((t / "b.txt").c_str(), &before), 0);
        EXPECT_EQ(*fm::fm_move({t / "b.txt"}, t / "other"), done(1));
        ASSERT_EQ(stat((t / "other/b.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_FALSE(fs::exists(t / "b.txt"));
        fm::no_replace_rename = saved;
    }
}

}  // namespace

namespace {

// An entry that appears at the chosen target after the free-name test (another program's) is
// never emptied or replaced: creation, rename and copy answer EEXIST's text instead.
TEST(Exclusive, NothingAtTheTargetIsReplaced) {
    fmtest::Tree t;
    t.file("theirs.txt", "their data");
    t.file("mine.txt", "mine");
    t.file("tree/inner.txt", "inner");
    const std::string exists = "File exists (os error 17)";
    EXPECT_EQ(fm::create_empty_file(t / "theirs.txt").error(), exists);
    EXPECT_EQ(fm::rename_entry(t / "mine.txt", t / "theirs.txt").error(), exists);
    EXPECT_EQ(fm::fm_copy_recursive(t / "mine.txt", t / "theirs.txt").error(), exists);
    t.file("copy/inner.txt", "their inner");
    EXPECT_EQ(fm::fm_copy_recursive(t / "tree", t / "copy").error(), exists);
    EXPECT_EQ(fmtest::read_all(t / "theirs.txt"), "their data");
    EXPECT_EQ(fmtest::read_all(t / "copy/inner.txt"), "their inner");
    EXPECT_EQ(fmtest::read_all(t / "mine.txt"), "mine");
}

}  // namespace
