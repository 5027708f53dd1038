// Begin, chunk and cancel on the catalog and update slots, through the dispatcher, on real files.
#include <unistd.h>

#include <thread>

#include "fixture.hpp"

namespace {

using tavro::test::b64;
using tavro::test::mode_of;
using tavro::test::read_file;
using tavro::test::write_file;
namespace fs = std::filesystem;

class Transfer : public tavro::test::SlotTest {};

TEST_F(Transfer, ChunksAppendInOrderAndCount) {
    for (auto [prefix, dir] : {std::pair{"tavro_dorvel_", catalog_dir()}, std::pair{"tavro_update_", update_dir()}}) {
        const std::string p = prefix;
        const auto file = dir / "MySetup2.EXE";
        EXPECT_EQ(now(p + "begin", {{"filename", "C:\\Users\\me\\My Setup (2).EXE"}, {"total", 11}}), "ok:" + quoted(file));
        EXPECT_EQ(mode_of(dir), 0700u);
        EXPECT_EQ(now(p + "chunk", {{"data", b64("hello ")}}), "ok:6");
        EXPECT_EQ(now(p + "chunk", {{"data", ""}}), "ok:6");  // nothing appended
        // White space and what follows the first "=" are ignored.
        EXPECT_EQ(now(p + "chunk", {{"data", " d2\t9y\nbGQ=ignored"}}), "ok:11");
        EXPECT_EQ(now(p + "chunk", {{"data", "!!"}}), "err:bad base64");
        EXPECT_EQ(now(p + "chunk", {{"data", 5}}),
                  "err:invalid args `data` for command `" + p + "chunk`: invalid type: integer `5`, expected a string");
        EXPECT_EQ(now(p + "chunk", weft::Json::object()),
                  "err:invalid args `data` for command `" + p + "chunk`: command " + p + "chunk missing required key data");
        EXPECT_EQ(read_file(file), "hello world");
        EXPECT_EQ(update_->lock().value()->received + catalog_->lock().value()->received, p == "tavro_dorvel_" ? 11u : 22u);
    }
}

// A chunk decodes and writes megabytes: never on the thread that delivers the command.
TEST_F(Transfer, ChunksRunOffTheDeliveringThread) {
    now("tavro_dorvel_begin", {{"filename", "a.exe"}});
    for (const char* name : {"tavro_dorvel_chunk", "tavro_update_chunk"}) {
        if (std::string(name) == "tavro_update_chunk") now("tavro_update_begin", {{"filename", "a.exe"}});
        auto called = tavro::test::call(name, {{"data", b64(std::string(3 << 20, 'x'))}}, app_);
        EXPECT_EQ(called.box->wait(), "ok:" + std::to_string(3 << 20)) << name;
        EXPECT_NE(called.box->thread(), std::this_thread::get_id()) << name;
    }
}

TEST_F(Transfer, TheSlotsAreApart) {
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "shell.exe"}}), "ok:" + quoted(update_dir() / "shell.exe"));
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("x")}}), "err:no download in progress");
    EXPECT_EQ(now("tavro_update_chunk", {{"data", b64("x")}}), "ok:1");
    EXPECT_EQ(now("tavro_dorvel_cancel"), "ok:null");
    EXPECT_TRUE(fs::exists(update_dir() / "shell.exe"));
}

TEST_F(Transfer, BeginRefusalsLeaveTheSlotAlone) {
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}, {"total", 5}}), "ok:" + quoted(catalog_dir() / "a.exe"));
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "setup/"}}), "err:bad installer name");
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "archive.zip"}}), "err:unsupported installer kind");
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}, {"total", -1}}).rfind("err:invalid args `total`", 0), 0u);
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}, {"total", 1.5}}).rfind("err:invalid args `total`", 0), 0u);
    EXPECT_EQ(now("tavro_dorvel_begin", weft::Json::object()).rfind("err:invalid args `filename`", 0), 0u);
    auto held = catalog_->lock();
    EXPECT_EQ((*held)->path, catalog_dir() / "a.exe");
    EXPECT_EQ((*held)->total, 5u);
}

TEST_F(Transfer, ASecondBeginForgetsOrTruncates) {
    now("tavro_dorvel_begin", {{"filename", "one.exe"}, {"total", 3}});
    now("tavro_dorvel_chunk", {{"data", b64("abc")}});
    // Another name: the first file stays on disk, the new one starts at 0 with no total.
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "two.exe"}, {"total", nullptr}}), "ok:" + quoted(catalog_dir() / "two.exe"));
    EXPECT_EQ(read_file(catalog_dir() / "one.exe"), "abc");
    EXPECT_EQ(catalog_->lock().value()->total, 0u);
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("z")}}), "ok:1");
    // The same name: emptied.
    now("tavro_dorvel_begin", {{"filename", "one.exe"}});
    EXPECT_EQ(read_file(catalog_dir() / "one.exe"), "");
}

TEST_F(Transfer, CancelDeletesThePartialFile) {
    EXPECT_EQ(now("tavro_dorvel_cancel"), "ok:null");  // nothing open
    now("tavro_dorvel_begin", {{"filename", "setup.msi"}, {"total", 10}});
    now("tavro_dorvel_chunk", {{"data", b64("part")}});
    EXPECT_EQ(now("tavro_dorvel_cancel"), "ok:null");
    EXPECT_FALSE(fs::exists(catalog_dir() / "setup.msi"));
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("more")}}), "err:no download in progress");
    auto held = catalog_->lock();
    EXPECT_EQ((*held)->path, std::nullopt);
    EXPECT_EQ((*held)->total + (*held)->received, 0u);
}

TEST_F(Transfer, AVanishedFileIsNotMadeAgain) {
    now("tavro_dorvel_begin", {{"filename", "setup.exe"}});
    now("tavro_dorvel_chunk", {{"data", b64("ab")}});
    fs::remove(catalog_dir() / "setup.exe");
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("cd")}}), "err:No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(catalog_dir() / "setup.exe"));
    EXPECT_EQ(catalog_->lock().value()->received, 2u);
    EXPECT_EQ(now("tavro_dorvel_cancel"), "ok:null");  // already gone
}

TEST_F(Transfer, APoisonedSlotAnswersItsWord) {
    now("tavro_dorvel_begin", {{"filename", "setup.exe"}});
    catalog_->lock().value().poison();
    const std::string word = "err:state poisoned";
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "b.exe"}}), word);
    EXPECT_TRUE(fs::exists(catalog_dir() / "b.exe"));  // made before the lock
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("x")}}), word);
    EXPECT_EQ(now("tavro_dorvel_cancel"), word);
    EXPECT_EQ(later("tavro_dorvel_install"), word);
    // The update slot is another lock.
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "b.exe"}}), "ok:" + quoted(update_dir() / "b.exe"));
}

TEST_F(Transfer, APlantedLinkIsLeftUntouched) {
    const auto victim = tmp_ / "victim";
    write_file(victim, "precious");
    fs::create_directories(catalog_dir());
    fs::permissions(catalog_dir(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(victim, catalog_dir() / "setup.exe");
    // Begin removes the link and makes a fresh file; the link's target is neither emptied nor written.
    now("tavro_dorvel_begin", {{"filename", "setup.exe"}});
    EXPECT_FALSE(fs::is_symlink(catalog_dir() / "setup.exe"));
    now("tavro_dorvel_chunk", {{"data", b64("new")}});
    EXPECT_EQ(read_file(victim), "precious");
    // A link put in place of the open transfer's file is not written through either.
    fs::remove(catalog_dir() / "setup.exe");
    fs::create_symlink(victim, catalog_dir() / "setup.exe");
    EXPECT_EQ(now("tavro_dorvel_chunk", {{"data", b64("evil")}}), "err:Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(victim), "precious");
}

TEST_F(Transfer, OnlyAPrivateFolderOfThisUserIsUsed) {
    // A link in place of the folder.
    fs::create_directories(tmp_ / "elsewhere");
    fs::create_directory_symlink(tmp_ / "elsewhere", catalog_dir());
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}}), "err:Not a directory (os error 20)");
    EXPECT_TRUE(fs::is_empty(tmp_ / "elsewhere"));
    // A file in place of the folder.
    write_file(update_dir(), "");
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "a.exe"}}), "err:Not a directory (os error 20)");
    fs::remove(update_dir());
    // Our own folder that others could enter is made private.
    fs::create_directories(update_dir());
    fs::permissions(update_dir(), fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "a.exe"}}), "ok:" + quoted(update_dir() / "a.exe"));
    EXPECT_EQ(mode_of(update_dir()), 0700u);
}

// The download folders lie in a base folder of the user's own: TMPDIR, else XDG_RUNTIME_DIR, else
// the user's cache folder; never the shared /tmp that another user could take first.
TEST_F(Transfer, TheBaseFolderIsTheUsersOwn) {
    const char* saved[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::optional<std::string>> before;
    for (auto name : saved) before.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    setenv("XDG_RUNTIME_DIR", (tmp_ / "run").c_str(), 1);
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}}), "ok:" + quoted(tmp_ / "tavro-dorvel" / "a.exe"));
    unsetenv("TMPDIR");
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}}), "ok:" + quoted(tmp_ / "run" / "tavro-dorvel" / "a.exe"));
    setenv("XDG_RUNTIME_DIR", "", 1);
    setenv("XDG_CACHE_HOME", (tmp_ / "cache").c_str(), 1);
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "a.exe"}}), "ok:" + quoted(tmp_ / "cache" / "tavro-update" / "a.exe"));
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", (tmp_ / "home").c_str(), 1);
    EXPECT_EQ(now("tavro_update_begin", {{"filename", "a.exe"}}),
              "ok:" + quoted(tmp_ / "home" / ".cache" / "tavro-update" / "a.exe"));
    for (std::size_t i = 0; i < std::size(saved); ++i) {
        if (before[i])
            setenv(saved[i], before[i]->c_str(), 1);
        else
            unsetenv(saved[i]);
    }
}

TEST_F(Transfer, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directories(catalog_dir());
    fs::permissions(catalog_dir(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(catalog_dir().c_str(), 65534, 65534), 0);
    EXPECT_EQ(now("tavro_dorvel_begin", {{"filename", "a.exe"}}), "err:Permission denied (os error 13)");
    EXPECT_TRUE(fs::is_empty(catalog_dir()));
    EXPECT_EQ(catalog_->lock().value()->path, std::nullopt);
}

}  // namespace
