// Where the sign-in folder lies, how it is made, and the sign-out stamp.
#include <limits>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/scoped_env.hpp"
#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using namespace signin_test;

namespace {

using EnvVar = tavro::test::ScopedEnv;

std::string fnv1a64_low32_hex(const std::string& s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(h & 0xffffffffu));
    return buf;
}

}  // namespace

TEST(Folder, BaseAndNameFromTheEnvironment) {
    {
        EnvVar home("HOME", nullptr);
        EnvVar dir("TAVRO_SIGNIN_DIR", "/some/base");
        EXPECT_EQ(ts::signin_dir(), fs::path("/some/base/tavro-signin-84222325"));
    }
    {
        EnvVar home("HOME", "/home/someone");
        EnvVar dir("TAVRO_SIGNIN_DIR", "");
        EnvVar xdg("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(ts::signin_dir(), fs::path("/run/user/1000/tavro-signin-" + fnv1a64_low32_hex("/home/someone")));
    }
    {
        // Neither set: a base folder of the user's own, never the shared temporary folder.
        EnvVar dir("TAVRO_SIGNIN_DIR", "");
        EnvVar xdg("XDG_RUNTIME_DIR", nullptr);
        const struct passwd* pw = ::getpwuid(::geteuid());
        ASSERT_TRUE(pw && pw->pw_dir);
        const fs::path account_cache = fs::path(pw->pw_dir) / ".cache";
        const std::string named = "tavro-signin-" + fnv1a64_low32_hex("/home/someone");
        struct Case {
            const char *cache, *home;
            fs::path expected;
        } cases[] = {
            {"/some/cache", "/home/someone", fs::path("/some/cache") / named},
            {"relative/cache", "/home/someone", fs::path("/home/someone/.cache") / named},
            {"", "/home/someone", fs::path("/home/someone/.cache") / named},
            {nullptr, "/home/someone", fs::path("/home/someone/.cache") / named},
            {nullptr, nullptr, account_cache / "tavro-signin-84222325"},
            {nullptr, "\xFF\xFE not unicode", account_cache / "tavro-signin-84222325"},
        };
        for (const auto& c : cases) {
            EnvVar cache("XDG_CACHE_HOME", c.cache);
            EnvVar home("HOME", c.home);
            EXPECT_EQ(ts::signin_dir(), c.expected) << (c.cache ? c.cache : "(unset)") << " / "
                                                     << (c.home ? c.home : "(unset)");
        }
    }
    EXPECT_EQ(ts::signin_folder_name(std::string("")), "tavro-signin-84222325");
    EXPECT_EQ(ts::signin_folder_name(std::string("C:\\Users\\\xD8\xB3")),
              "tavro-signin-" + fnv1a64_low32_hex("C:\\Users\\\xD8\xB3"));
}

TEST(Folder, CreatedPrivateAndOnlyAsOurOwnRealFolder) {
    auto base = fresh_folder("made");
    auto folder = base / "a" / "tavro-signin-x";
    ASSERT_TRUE(ts::ensure_signin_folder(folder));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(ts::ensure_signin_folder(folder)) << "an existing folder of ours is fine";

    // A link planted where the folder should be is refused, and nothing is written through it.
    auto target = base / "elsewhere";
    fs::create_directories(target);
    auto planted = base / "tavro-signin-link";
    fs::create_directory_symlink(target, planted);
    EXPECT_FALSE(ts::ensure_signin_folder(planted));
    EXPECT_FALSE(ts::acquire_device_lock(planted, std::chrono::milliseconds(100)));
    EXPECT_FALSE(fs::exists(target / "device.lock"));

    // A folder of another user is refused too (the tests run as root, so chown works).
    if (::geteuid() == 0) {
        auto foreign = base / "tavro-signin-foreign";
        fs::create_directories(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        auto lock = ts::acquire_device_lock(foreign, std::chrono::milliseconds(100));
        ASSERT_FALSE(lock);
        EXPECT_TRUE(lock.error().io_error);
        write_file(foreign / "signed-out-at", "42\n");
        EXPECT_EQ(ts::read_signed_out_at(foreign), 0) << "no stamp is read from another user's folder";
    }
}

// A folder that others can write: ours is made private again before it is used, and no lock or
// stamp file of another owner counts (the tests run as root, so chown works).
TEST(Folder, OpenToOthersIsMadePrivateAndForeignFilesDoNotCount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    auto mode_of = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    auto base = fresh_folder("open");
    for (mode_t loose : {0770, 0777, 0720, 0702}) {
        auto folder = base / ("tavro-signin-" + std::to_string(loose));
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), loose), 0);
        EXPECT_TRUE(ts::ensure_signin_folder(folder)) << std::oct << loose;
        EXPECT_EQ(mode_of(folder), 0700u) << std::oct << loose;
    }
    // Another user's folder that is open to others stays refused, and its mode as it was.
    auto foreign = base / "tavro-signin-foreign-open";
    fs::create_directories(foreign);
    ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ts::ensure_signin_folder(foreign));
    EXPECT_EQ(mode_of(foreign), 0777u);

    // The largest stamp, planted by another user while the folder was open, would freeze every
    // watcher; it is not read, and the next sign-out replaces it with one of ours.
    auto folder = base / "tavro-signin-planted";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    write_file(folder / "signed-out-at", "9223372036854775807\n");
    ASSERT_EQ(::chown((folder / "signed-out-at").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ts::read_signed_out_at(folder), 0);
    EXPECT_EQ(mode_of(folder), 0700u) << "reading made the folder private too";
    auto before = ts::now_unix_ms();
    ts::write_signed_out_at(folder);
    auto stamp = ts::read_signed_out_at(folder);
    EXPECT_GE(stamp, before);
    EXPECT_LT(stamp, before + 3'600'000);

    // A fresh lock file of another owner holds no lock of ours: it is taken over at once.
    write_file(folder / "device.lock", "1\n");
    ASSERT_EQ(::chown((folder / "device.lock").c_str(), 65534, 65534), 0);
    auto lock = ts::acquire_device_lock(folder, std::chrono::seconds(3));
    ASSERT_TRUE(lock) << "a planted lock of another owner meant busy";
    EXPECT_EQ(read_file(folder / "device.lock"), std::to_string(::getpid()) + "\n");
    struct stat st {};
    ASSERT_EQ(::lstat((folder / "device.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    lock->release();
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST(Stamp, ParsingTable) {
    struct Case {
        std::string text;
        std::int64_t value;
    } cases[] = {
        {"42", 42},
        {"  42  \n", 42},
        {"\xC2\xA0" "42\xE3\x80\x80", 42},
        {"-17", -17},
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},
        {"12abc", 0},
        {"4 2", 0},
        {"+", 0},
        {"-", 0},
        {"+-5", 0},
        {"", 0},
        {"\n", 0},
        {"0x10", 0},
        {"\xFF" "42", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ts::parse_stamp(c.text), c.value) << "[" << c.text << "]";
}

TEST(Stamp, ReadFromTheFolder) {
    auto folder = fresh_folder("stamp-read");
    EXPECT_EQ(ts::read_signed_out_at(folder), 0) << "no folder";
    ASSERT_TRUE(ts::ensure_signin_folder(folder));
    EXPECT_EQ(ts::read_signed_out_at(folder), 0) << "no file";
    write_file(folder / "signed-out-at", " 42 \n");
    EXPECT_EQ(ts::read_signed_out_at(folder), 42);
    // A stamp reached through a link is not read.
    auto real = folder.parent_path() / "real-stamp";
    write_file(real, "99\n");
    fs::remove(folder / "signed-out-at");
    fs::create_symlink(real, folder / "signed-out-at");
    EXPECT_EQ(ts::read_signed_out_at(folder), 0);
}

TEST(Stamp, NextGrowsBySaturatingRule) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ts::next_stamp(5, 10), 10);
    EXPECT_EQ(ts::next_stamp(10, 10), 11);
    EXPECT_EQ(ts::next_stamp(100, 50), 101) << "clock set back";
    EXPECT_EQ(ts::next_stamp(-5, 0), 0);
    EXPECT_EQ(ts::next_stamp(max, 7), max) << "no overflow at the top";
    EXPECT_EQ(ts::next_stamp(max - 1, 7), max);
}

TEST(Stamp, WriteGrowsEveryTimeAndReplacesLinks) {
    auto folder = fresh_folder("stamp-write");
    ts::write_signed_out_at(folder);
    auto first = ts::read_signed_out_at(folder);
    EXPECT_GE(first, ts::now_unix_ms() - 5000);
    EXPECT_EQ(read_file(folder / "signed-out-at"), std::to_string(first) + "\n");
    ts::write_signed_out_at(folder);
    EXPECT_GT(ts::read_signed_out_at(folder), first);

    auto ahead = ts::now_unix_ms() + 3'600'000;
    write_file(folder / "signed-out-at", std::to_string(ahead) + "\n");
    ts::write_signed_out_at(folder);
    EXPECT_EQ(ts::read_signed_out_at(folder), ahead + 1);

    write_file(folder / "signed-out-at", "9223372036854775807\n");
    ts::write_signed_out_at(folder);
    EXPECT_EQ(read_file(folder / "signed-out-at"), "9223372036854775807\n");

    // A planted link is replaced, its target left alone.
    auto target = folder.parent_path() / "stamp-target";
    write_file(target, "untouched\n");
    fs::remove(folder / "signed-out-at");
    fs::create_symlink(target, folder / "signed-out-at");
    ts::write_signed_out_at(folder);
    EXPECT_EQ(read_file(target), "untouched\n");
    EXPECT_FALSE(fs::is_symlink(folder / "signed-out-at"));
    EXPECT_GT(ts::read_signed_out_at(folder), 0);
}
