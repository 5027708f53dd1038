// The quarantine bodies with a quarantine folder of the test's own.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "security_suite/quarantine.hpp"
#include "security_suite/state_commands.hpp"

namespace {

using namespace tavro::security_suite;
using sectest::read;
using sectest::TempDir;
using weft::Json;
namespace fs = std::filesystem;

// Runs the quarantine commands on real files. av_quarantine reads a file, keeps its content and
// path in the data under the file's last name, and writes a private copy into the folder. Restore
// writes the content back from that record, not from the copy, and drops the record on success;
// delete only drops the record. Each test starts with empty data and two fresh temporary trees,
// one for the user's files and one for the quarantine folder.
class Quarantine : public testing::Test {
protected:
    std::string copy_of(const std::string& name) const { return (folder / name).string(); }
    Json list() const { return av_quarantine_list(data)["items"]; }

    TempDir files;
    TempDir scratch;
    // Neither of the two levels exists at first, so tests can check how both are made or put a
    // link at either. The value is built from scratch, which therefore has to be declared before
    // it.
    fs::path folder = scratch.path() / "moved-aside" / "security-quarantine";
    // Maps a name to the original path and the bytes. Some tests fill it directly, to restore
    // without quarantining first.
    tavro::SecurityData data;
};

TEST_F(Quarantine, KeepsARecordAndACopyAndLeavesTheFile) {
    auto path = files.write("docs/report.pdf", "%PDF-1.7 body");
    auto r = av_quarantine(data, path, folder);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (Json{{"original", path}, {"quarantined", "report.pdf"}, {"size", 13}}));
    EXPECT_EQ(read(path), "%PDF-1.7 body");
    EXPECT_EQ(read(copy_of("report.pdf")), "%PDF-1.7 body");
    EXPECT_EQ(list(), Json::array({{{"name", "report.pdf"}, {"original", path}, {"size", 13}}}));
    EXPECT_EQ(status(data)["quarantine_count"], 1);
}

TEST_F(Quarantine, TheCopyAndTheFoldersMadeForItAreTheUsersAlone) {
    auto path = files.write("tool", "#!/bin/sh\n");
    // The source has setuid, setgid and execute bits, none of which may reach the copy: it must
    // end as 0600.
    ASSERT_EQ(chmod(path.c_str(), 06755), 0);
    ASSERT_TRUE(av_quarantine(data, path, folder));
    struct stat st;
    // lstat does not follow links, so a link in place of the copy would fail the regular-file
    // check.
    ASSERT_EQ(lstat(copy_of("tool").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const auto& made : {folder, folder.parent_path()}) {
        ASSERT_EQ(lstat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
}

// A link in place of the folder or of a folder above it leads elsewhere: the same-named file there
// is neither removed nor overwritten, and the command fails.
TEST_F(Quarantine, ALinkOnTheFoldersPathIsRefusedAndTheVictimKept) {
    auto source = files.write("report.pdf", "quarantined content");
    for (const auto& linked : {folder, folder.parent_path()}) {
        TempDir victim;
        // In the second round the link replaces "moved-aside" and leads to x, so the victim's file
        // is put at x/security-quarantine/report.pdf, just where a followed path would end.
        const fs::path victim_dir = linked == folder ? victim.path() : victim.path() / "x";
        auto victims = victim.write((linked == folder ? "" : "x/security-quarantine/") + std::string("report.pdf"),
                                    "a victim's report");
        // Clears what the round before left; remove_all deletes a link itself and does not touch
        // its target.
        fs::remove_all(scratch.path() / "moved-aside");
        fs::create_directories(linked.parent_path());
        ASSERT_EQ(symlink(victim_dir.c_str(), linked.c_str()), 0);

        auto r = av_quarantine(data, source, folder);
        ASSERT_FALSE(r) << linked;
        EXPECT_EQ(r.error(), "Too many levels of symbolic links (os error 40)");
        EXPECT_EQ(read(victims), "a victim's report") << linked;
        // The refusal must come without a record, unlike a folder that merely cannot be made,
        // where the record is kept.
        EXPECT_TRUE(data.quarantine.empty());
    }
}

TEST_F(Quarantine, AFolderOfAnotherUserIsRefused) {
    fs::create_directories(folder);
    auto theirs = copy_of("report.pdf");
    std::ofstream(theirs) << "theirs";
    // Only a privileged process can give a folder away, and such a process could also write into
    // it. The refusal below therefore has to come from comparing the owner, not from a failed
    // write.
    if (chown(folder.c_str(), 12345, 12345) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
    auto r = av_quarantine(data, files.write("report.pdf", "mine"), folder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Operation not permitted (os error 1)");
    EXPECT_EQ(read(theirs), "theirs");
    EXPECT_TRUE(data.quarantine.empty());
}

TEST_F(Quarantine, AnythingButAReadableFileCannotBeRead) {
    auto fifo = files.at("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a FIFO without a writer would wait forever, and /dev/zero never ends, so
    // both must be turned down before their content is read.
    for (const auto& p : {files.str(), files.at("missing"), fifo, std::string("/dev/zero")}) {
        auto r = av_quarantine(data, p, folder);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error(), "cannot read file");
    }
    EXPECT_TRUE(data.quarantine.empty());
    EXPECT_FALSE(fs::exists(folder));  // no folder, no copy
}

TEST_F(Quarantine, TheSameNameFromTwoFoldersKeepsTheSecond) {
    auto first = files.write("one/a.txt", "first");
    auto second = files.write("two/a.txt", "second!");
    ASSERT_TRUE(av_quarantine(data, first, folder));
    ASSERT_TRUE(av_quarantine(data, second, folder));
    // The last name is the key, so the second a.txt replaces the record of the first, and the
    // first can no longer be restored from here.
    EXPECT_EQ(list(), Json::array({{{"name", "a.txt"}, {"original", second}, {"size", 7}}}));
    EXPECT_EQ(read(copy_of("a.txt")), "second!");
    // One entry means the copy was replaced and no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    files.write("two/a.txt", "changed");
    auto r = av_quarantine_restore(data, "a.txt");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (Json{{"restored", "a.txt"}, {"to", second}}));
    EXPECT_EQ(read(second), "second!");
    EXPECT_EQ(read(first), "first");
}

TEST_F(Quarantine, RestoreRecreatesOrOverwritesAndKeepsTheMode) {
    auto gone = files.write("gone.txt", "kept content");
    ASSERT_TRUE(av_quarantine(data, gone, folder));
    fs::remove(gone);
    auto changed = files.write("changed.txt", "v1");
    ASSERT_TRUE(av_quarantine(data, changed, folder));
    // The newer text is longer than "v1", so writing over it without cutting the file would leave
    // a tail.
    files.write("changed.txt", "v2 is longer than v1");
    // The restored file must keep this mode, not take the 0600 of the copy.
    ASSERT_EQ(chmod(changed.c_str(), 0640), 0);

    ASSERT_TRUE(av_quarantine_restore(data, "gone.txt"));
    ASSERT_TRUE(av_quarantine_restore(data, "changed.txt"));
    EXPECT_EQ(read(gone), "kept content");
    EXPECT_EQ(read(changed), "v1");
    struct stat st;
    ASSERT_EQ(stat(changed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(list(), Json::array());
    // Restoring leaves the copies where they are; nothing is left beside the restored files.
    EXPECT_TRUE(fs::exists(copy_of("gone.txt")));
    // The two entries are gone.txt and changed.txt; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(files.path()), fs::directory_iterator()), 2);
}

TEST_F(Quarantine, AFailedRestoreKeepsTheRecord) {
    auto path = files.write("sub/a.cfg", "settings");
    ASSERT_TRUE(av_quarantine(data, path, folder));
    fs::remove_all(files.at("sub"));

    // Restore does not recreate the lost folder "sub", so it has to fail here. It works once the
    // folder is back.
    auto r = av_quarantine_restore(data, "a.cfg");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot restore");
    // The record is the only kept copy of the content: it stays until a restore succeeds.
    EXPECT_EQ(list(), Json::array({{{"name", "a.cfg"}, {"original", path}, {"size", 8}}}));
    files.mkdir("sub");
    ASSERT_TRUE(av_quarantine_restore(data, "a.cfg"));
    EXPECT_EQ(read(path), "settings");
}

// A disk too small for the content: the old file stays whole, nothing half-written is left.
TEST_F(Quarantine, ARestoreThatCannotWriteEverythingLeavesTheOldFile) {
    // Only inside the harness's private mount namespace, never on the machine's own.
    if (!std::getenv("TAVRO_TEST_DIR")) GTEST_SKIP() << "run under tests/harness/isolated";
    auto disk = scratch.mkdir("small");
    // 64 KiB of disk against 512 KiB of content makes the write run out of space partway.
    if (mount("tavro-small", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small disk here";
    auto path = disk + "/big.dat";
    std::ofstream(path) << "old and whole";
    // The record is set by hand because a file of this size would not fit on the small disk.
    data.quarantine["big.dat"] = tavro::QuarantineItem{path, std::vector<std::uint8_t>(512 * 1024, 'n')};

    auto r = av_quarantine_restore(data, "big.dat");
    EXPECT_FALSE(r);
    // Everything is read before the disk is unmounted and checked only afterwards, so no failed
    // check can leave it mounted.
    const auto old = read(path);
    const auto left = std::distance(fs::directory_iterator(disk), fs::directory_iterator());
    umount(disk.c_str());
    EXPECT_TRUE(old == "old and whole") << old.size() << " bytes there now";
    EXPECT_EQ(left, 1);
    EXPECT_EQ(data.quarantine.count("big.dat"), 1u);
}

TEST_F(Quarantine, RestoreOfANameNearTheLongestOne) {
    // 251 letters and ".txt" make 255 bytes, the longest name a Linux file system usually takes. A
    // temporary name made by adding to this one would be too long.
    const std::string name(255 - 4, 'n');
    auto path = files.write(name + ".txt", "kept");
    ASSERT_TRUE(av_quarantine(data, path, folder));
    files.write(name + ".txt", "changed");
    auto r = av_quarantine_restore(data, name + ".txt");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read(path), "kept");
}

// The user's file in a folder the user cannot write (run as another user when the test is root):
// nothing can be made beside it, so the content goes into the file itself, its owner kept.
TEST_F(Quarantine, RestoreWritesInPlaceWhereTheFolderCannotBeWritten) {
    auto dir = files.mkdir("locked");
    auto path = files.write("locked/app.conf", "changed since");
    data.quarantine["app.conf"] = tavro::QuarantineItem{path, {'k', 'e', 'p', 't'}};
    const bool as_root = geteuid() == 0;
    if (as_root && chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "no other user to run as here";
    // The other user must be able to pass through the outer folder to reach the file.
    ASSERT_EQ(chmod(files.str().c_str(), 0755), 0);
    // Without write permission no file can be created in here. Root is not held by that, so the
    // restore has to run under another user.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    // Giving up root cannot be undone, so a child does it and the parent stays able to tidy up.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 2 tells a failed switch from a failed restore, which gives 1.
        if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        // _exit skips destructors, so the child does not delete the temporary folders the parent
        // still uses. The record it drops is only its own copy; the parent's data is unchanged.
        _exit(av_quarantine_restore(data, "app.conf") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes the folder writable again so its content can be removed at the end.
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read(path), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (as_root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
}

TEST_F(Quarantine, RestoreBesideTheFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    auto path = files.write("owned.txt", "v1");
    ASSERT_TRUE(av_quarantine(data, path, folder));
    // The owner changes after the quarantine, so a restore has to take it from the file in place.
    // A new file made by root would otherwise belong to root.
    if (chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "no other user here";
    ASSERT_TRUE(av_quarantine_restore(data, "owned.txt"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(read(path), "v1");
}

TEST_F(Quarantine, DeleteForgetsTheRecordAndRemovesNoFile) {
    auto path = files.write("x.bin", "xx");
    ASSERT_TRUE(av_quarantine(data, path, folder));
    // Names must match exactly: another name, another case and the empty name are all turned down
    // by both commands.
    for (const char* name : {"y.bin", "X.BIN", ""}) {
        auto restore = av_quarantine_restore(data, name);
        auto del = av_quarantine_delete(data, name);
        ASSERT_FALSE(restore);
        ASSERT_FALSE(del);
        EXPECT_EQ(restore.error(), "not quarantined");
        EXPECT_EQ(del.error(), "not quarantined");
    }
    auto r = av_quarantine_delete(data, "x.bin");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"deleted", "x.bin"}}));
    EXPECT_EQ(list(), Json::array());
    EXPECT_EQ(read(path), "xx");
    EXPECT_EQ(read(copy_of("x.bin")), "xx");
    EXPECT_EQ(av_quarantine_restore(data, "x.bin").error(), "not quarantined");
}

// The folder is shared by every local user: a link planted at a copy's name must not make us
// write through it.
TEST_F(Quarantine, ALinkPlantedAtTheCopysNameIsNotWrittenThrough) {
    // The test makes the folder itself so that it can plant links before the first copy is
    // written.
    fs::create_directories(folder);
    auto victim = scratch.write("victim.txt", "someone's file");
    ASSERT_EQ(symlink(victim.c_str(), copy_of("a.txt").c_str()), 0);
    // This link dangles, so opening it for creation would make a new file at its target. The first
    // link tests overwriting, this one creating.
    auto nowhere = scratch.at("created-through-link");
    ASSERT_EQ(symlink(nowhere.c_str(), copy_of("b.txt").c_str()), 0);

    ASSERT_TRUE(av_quarantine(data, files.write("a.txt", "quarantined a"), folder));
    ASSERT_TRUE(av_quarantine(data, files.write("b.txt", "quarantined b"), folder));
    EXPECT_EQ(read(victim), "someone's file");
    EXPECT_FALSE(fs::exists(nowhere));
    for (const char* name : {"a.txt", "b.txt"}) {
        // The copy must have replaced the link with a regular file, not gone through it.
        EXPECT_FALSE(fs::is_symlink(copy_of(name))) << name;
        EXPECT_EQ(read(copy_of(name)), std::string("quarantined ") + name[0]);
    }
}

TEST_F(Quarantine, AFolderThatCannotBeMadeStillKeepsTheRecord) {
    auto blocker = scratch.write("blocker", "a file where a folder should be");
    auto path = files.write("f.txt", "data");
    // The folder's parent is a regular file, so creating it fails. The command still succeeds,
    // because the record alone holds all a restore needs.
    auto r = av_quarantine(data, path, fs::path(blocker) / "quarantine");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(list().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(blocker));
}

TEST(QuarantinedName, IsTheLastNameOfThePath) {
    // Trailing slashes and "." parts are skipped. A path ending in ".." is not resolved and gives
    // "file", as do the root and the empty path. A backslash is an ordinary character here, so a
    // Windows path stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/report.pdf", "report.pdf"}, {"a/b/", "b"},     {"a/b/.", "b"},   {"a/./b", "b"},
        {"a//b//", "b"},                       {"name", "name"}, {"/", "file"},    {"", "file"},
        {".", "file"},                         {"a/..", "file"}, {"..", "file"},   {"C:\\x\\y.txt", "C:\\x\\y.txt"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(quarantined_name(path), name) << path;
}

}  // namespace
