#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include <weft/invoke.hpp>
#include <weft/runtime.hpp>

using namespace std::chrono_literals;

namespace {

// Counts arrivals; wait() answers whether `n` arrived in time.
struct Counter {
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
    void arrive() {
        std::lock_guard lock(mu);
        ++count;
        cv.notify_all();
    }
    bool wait(int n, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, limit, [&] { return count >= n; });
    }
};

}  // namespace

TEST(Runtime, SpawnRunsEveryTask) {
    weft::Runtime rt(3, 4);
    Counter done;
    for (int i = 0; i < 100; ++i) rt.spawn([&] { done.arrive(); });
    EXPECT_TRUE(done.wait(100));
}

TEST(Runtime, SpawnBlockingHandsTheResultToThen) {
    weft::Runtime rt(2, 4);
    std::promise<std::optional<int>> got;
    rt.spawn_blocking<int>([] { return 42; }, [&](std::optional<int> r) { got.set_value(r); });
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(f.get(), 42);
}

TEST(Runtime, ThrowingJobGivesEmptyResultAndThrowingTaskIsContained) {
    weft::Runtime rt(1, 2);
    std::promise<std::optional<int>> got;
    rt.spawn_blocking<int>([]() -> int { throw std::runtime_error("boom"); },
                           [&](std::optional<int> r) { got.set_value(r); });
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(f.get().has_value());

    // The one worker survives a task that throws and runs the next one.
    Counter done;
    rt.spawn([] { throw std::runtime_error("task boom"); });
    rt.spawn([] { throw 7; });
    rt.spawn([&] { done.arrive(); });
    EXPECT_TRUE(done.wait(1));
}

TEST(Runtime, BlockingPoolGrowsToItsLimitAndQueuesBeyond) {
    weft::Runtime rt(1, 4);
    Counter started, finished;
    // Four jobs that each wait for all four to have started: only four threads at once get there.
    for (int i = 0; i < 4; ++i)
        rt.spawn_blocking<int>(
            [&] {
                started.arrive();
                return started.wait(4, 3s) ? 1 : 0;
            },
            [&](std::optional<int> r) {
                if (r && *r == 1) finished.arrive();
            });
    EXPECT_TRUE(finished.wait(4));
    // More jobs than threads still all run.
    Counter more;
    for (int i = 0; i < 20; ++i)
        rt.spawn_blocking<int>([] { return 0; }, [&](std::optional<int>) { more.arrive(); });
    EXPECT_TRUE(more.wait(20));
}

TEST(Runtime, ShutdownRunsQueuedTasksAndDropsLaterOnes) {
    std::atomic<int> ran{0};
    std::vector<std::pair<bool, std::string>> answers;
    std::mutex mu;
    {
        weft::Runtime rt(1, 1);
        std::promise<void> gate;
        auto gate_f = gate.get_future().share();
        rt.spawn([gate_f] { gate_f.wait(); });
        for (int i = 0; i < 10; ++i) rt.spawn([&] { ++ran; });
        gate.set_value();
        rt.shutdown();
        EXPECT_EQ(ran.load(), 10);

        // Work handed in after shutdown is dropped, and a call it carried is still answered.
        weft::Resolver r([&](bool ok, std::string json) {
            std::lock_guard lock(mu);
            answers.emplace_back(ok, std::move(json));
        });
        rt.spawn([r] { r.resolve(1); });
        rt.shutdown();  // again: harmless
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(false, std::string(R"("command was not answered")")));
}

TEST(Runtime, ShutdownFromOwnTaskDoesNotDeadlock) {
    auto rt = std::make_unique<weft::Runtime>(2, 2);
    std::promise<void> done;
    rt->spawn([&] {
        rt->shutdown();
        done.set_value();
    });
    auto f = done.get_future();
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    rt.reset();
}
