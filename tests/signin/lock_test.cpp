// The device lock: stale and fresh files, the time-out, the holder's keep-alive and the takeover.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using namespace signin_test;
using namespace std::chrono_literals;

namespace {

// Sets the file's modification time `age` in the past (negative: in the future).
void set_age(const fs::path& p, std::chrono::seconds age) {
    // Both times start as now and only the second, the modification time, is moved, so the access
    // time stays current. An age of -3600 s adds an hour. The ASSERT leaves just this helper; the
    // calling test runs on.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {now, now};
    times[1].tv_sec -= age.count();
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Compares whole seconds and drops the fraction of the file's time, so the answer can be a second
// too high. If the file is missing, `st` stays zeroed and the age comes out as decades, which
// fails an upper bound.
std::chrono::seconds age_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return std::chrono::seconds(std::time(nullptr) - st.st_mtim.tv_sec);
}

// Leaves a lock file of another holder in a ready folder and answers the folder, not the file. The
// write has to come before set_age, since writing sets the modification time to now.
fs::path planted_lock(const std::string& name, std::chrono::seconds age) {
    auto folder = fresh_folder(name);
    EXPECT_TRUE(ts::ensure_signin_folder(folder));
    write_file(folder / "device.lock", "12345\n");
    set_age(folder / "device.lock", age);
    return folder;
}

using Clock = std::chrono::steady_clock;

}  // namespace

TEST(Lock, TakeAndRelease) {
    // fresh_folder makes just the parent, so the lock call has to create the sign-in folder itself
    // here.
    auto folder = fresh_folder("lock");
    auto lock = ts::acquire_device_lock(folder, 3s);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->armed());
    EXPECT_EQ(read_file(folder / "device.lock"), std::to_string(::getpid()) + "\n");
    lock->release();
    EXPECT_FALSE(lock->armed());
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
    lock->release();  // twice: nothing more happens

    // Released by going out of scope as well.
    { auto again = ts::acquire_device_lock(folder, 3s); ASSERT_TRUE(again); }
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST(Lock, FreshFileMeansBusyAfterTheTimeOut) {
    // 10 s old: still fresh when the 3 s wait ends.
    auto folder = planted_lock("fresh", 10s);
    // The file ages from 10 s to 13 s during the wait, so the test holds only while the stale
    // limit lies above 13 s. The steady clock keeps the measured time free of clock changes.
    auto start = Clock::now();
    auto lock = ts::acquire_device_lock(folder, 3s);
    auto took = Clock::now() - start;
    ASSERT_FALSE(lock);
    EXPECT_FALSE(lock.error().io_error) << "a time-out carries no text";
    EXPECT_GE(took, 3s);
    // Half a second is left for the last retry and for scheduling.
    EXPECT_LT(took, 3500ms);
    EXPECT_EQ(read_file(folder / "device.lock"), "12345\n") << "a fresh lock is left alone";
}

TEST(Lock, StaleFileIsTakenAtOnce) {
    // One second past a limit of 20 s would do; a limit above 21 s makes this wait the full 3 s
    // and fail.
    auto folder = planted_lock("stale", 21s);
    auto start = Clock::now();
    auto lock = ts::acquire_device_lock(folder, 3s);
    ASSERT_TRUE(lock);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(read_file(folder / "device.lock"), std::to_string(::getpid()) + "\n");
    // Nothing left beside it from the takeover.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++files;
    // The single entry is the new device.lock. A side file or a renamed old lock that stayed
    // behind would count as a second one.
    EXPECT_EQ(files, 1);
}

TEST(Lock, FileFromTheFutureIsNeverStale) {
    // The modification time lies an hour ahead, so the age is negative and has to count as below
    // the limit. Taken as an unsigned number it would be huge and the lock would look stale.
    auto folder = planted_lock("future", -3600s);
    auto lock = ts::acquire_device_lock(folder, 200ms);
    EXPECT_FALSE(lock);
    EXPECT_TRUE(fs::exists(folder / "device.lock"));
}

TEST(Lock, IoErrorCarriesItsText) {
    auto base = fresh_folder("io");
    write_file(base / "plain-file", "x");
    // The parent is a regular file, so no folder can be made below it, not even by root. That
    // gives a real I/O error without depending on permissions.
    auto lock = ts::acquire_device_lock(base / "plain-file" / "tavro-signin-x", 3s);
    ASSERT_FALSE(lock);
    ASSERT_TRUE(lock.error().io_error);
    EXPECT_FALSE(lock.error().io_error->empty());
}

TEST(Lock, HolderKeepsItsLockFresh) {
    auto folder = fresh_folder("keep-alive");
    auto lock = ts::acquire_device_lock(folder, 3s);
    ASSERT_TRUE(lock);
    // As if the holder had been busy for a long time already.
    set_age(folder / "device.lock", 25s);
    // Outlasts one keep-alive period by a second, so a touch that is due once per period has
    // happened by then. The 2 s limit below leaves room for age_of's rounding.
    std::this_thread::sleep_for(ts::lock_keep_alive + 1s);
    EXPECT_LE(age_of(folder / "device.lock"), 2s);
    auto other = ts::acquire_device_lock(folder, 200ms);
    EXPECT_FALSE(other) << "a live holder's lock must not look stale";
    lock->release();
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST(Lock, ReleaseLeavesAnotherHoldersFileAlone) {
    auto folder = fresh_folder("foreign-release");
    auto lock = ts::acquire_device_lock(folder, 3s);
    ASSERT_TRUE(lock);
    // Stands for a takeover behind the holder's back. Release must notice that the file is no
    // longer its own; removing it by name alone would free somebody else's lock.
    fs::remove(folder / "device.lock");
    write_file(folder / "device.lock", "999\n");
    lock->release();
    EXPECT_EQ(read_file(folder / "device.lock"), "999\n");
}

TEST(Lock, RacingTakeoversOfAStaleLockNeverBothHold) {
    constexpr int rounds = 15, racers = 8;
    for (int round = 0; round < rounds; ++round) {
        auto folder = planted_lock("race", 30s);
        std::atomic<int> holders{0}, most{0}, taken{0};
        // Holds the threads back until all are started, so that they reach the stale file at
        // nearly the same moment.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < racers; ++i) {
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                auto lock = ts::acquire_device_lock(folder, 5s);
                if (!lock) return;
                int now = ++holders;
                int seen = most.load();
                // Raises `most` to the highest count seen. A failed exchange reloads `seen`, so
                // the loop also ends when another thread has stored an equal or higher value.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                std::this_thread::sleep_for(5ms);
                // Counted down before the release. The other way round, the next racer could take
                // the lock and count itself while this one was still counted, and `most` would
                // show 2 without a real overlap.
                --holders;
                ++taken;
                lock->release();
            });
        }
        go = true;
        for (auto& t : threads) t.join();
        ASSERT_EQ(most.load(), 1) << "two holders at once in round " << round;
        // Each racer must get its turn: eight holds of 5 ms add up to about 40 ms, far within the
        // 5 s wait.
        EXPECT_EQ(taken.load(), racers);
        EXPECT_FALSE(fs::exists(folder / "device.lock"));
    }
}

// A live holder whose file looks stale (its keep-alive late, the clock stepped forward) keeps its
// lock while racers try to take it over, also when the file is touched in the middle of a takeover.
TEST(Lock, RacingTakeoversNeverRemoveALiveHoldersFile) {
    auto folder = fresh_folder("live-race");
    auto held = ts::acquire_device_lock(folder, 3s);
    ASSERT_TRUE(held);
    const auto path = folder / "device.lock";
    struct stat mine {};
    ASSERT_EQ(::lstat(path.c_str(), &mine), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::thread ager([&] {
        // UTIME_OMIT leaves the access time as it is; only the second entry is set in the loop.
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        for (bool old = true; !stop; old = !old) {
            clock_gettime(CLOCK_REALTIME, &times[1]);
            if (old) times[1].tv_sec -= 30;
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            // The file looks 30 s old for about 800 µs, then fresh for about 200 µs. Racers thus
            // mostly find it stale, and some see it turn fresh between their check and their
            // removal.
            std::this_thread::sleep_for(std::chrono::microseconds(old ? 800 : 200));
        }
    });
    std::vector<std::thread> racers;
    const auto until = Clock::now() + 1500ms;
    for (int i = 0; i < 8; ++i) {
        racers.emplace_back([&] {
            while (Clock::now() < until) {
                // The short wait lets each racer start many attempts within the 1.5 s.
                if (auto lock = ts::acquire_device_lock(folder, 50ms)) {
                    ++taken;
                    lock->release();
                }
            }
        });
    }
    for (auto& t : racers) t.join();
    // The ager is stopped after the racers are done, so the file keeps flipping for their whole
    // run.
    stop = true;
    ager.join();
    EXPECT_EQ(taken.load(), 0) << "a racer took the lock of a live holder";
    struct stat now {};
    ASSERT_EQ(::lstat(path.c_str(), &now), 0) << "the live holder's file is gone";
    // The same inode proves it is the holder's original file; one removed and created again under
    // the same name would pass the lstat alone.
    EXPECT_EQ(now.st_ino, mine.st_ino);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"device.lock"}) << "nothing left beside it";

    // Once the holder lets go, the next one takes the lock at once.
    held->release();
    EXPECT_TRUE(ts::acquire_device_lock(folder, 3s));
}
