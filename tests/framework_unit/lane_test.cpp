// The arm kit's lane arm and the runtime under it: serial lanes, the blocking pool's growth and a
// shutdown that does not wait for long jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <weft/arm.hpp>
#include <weft/runtime.hpp>

using namespace std::chrono_literals;

namespace {

// The one answer of a call, waited for.
class Box {
public:
    void set(bool ok, std::string json) {
        std::lock_guard lock(mu_);
        answer_ = (ok ? "ok:" : "err:") + json;
        cv_.notify_all();
    }
    std::string wait(std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, limit, [&] { return !answer_.empty(); });
        return answer_;
    }
    std::string now() {
        std::lock_guard lock(mu_);
        return answer_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::string answer_;
};

weft::Request request(const weft::App& app, weft::Json payload, const std::shared_ptr<Box>& box) {
    return weft::Request{"cmd", std::move(payload), {}, {}, app,
                         weft::Resolver([box](bool ok, std::string json) { box->set(ok, std::move(json)); })};
}

// A gate a body waits at until the test opens it.
struct Gate {
    std::promise<void> p;
    std::shared_future<void> f = p.get_future().share();
    void open() { p.set_value(); }
};

}  // namespace

TEST(Lane, OtherLanesAnswerWhileALongBodyRuns) {
    auto app = weft::make_headless_app(weft::Context{});
    auto gate = std::make_shared<Gate>();
    auto slow = std::make_shared<Box>(), quick = std::make_shared<Box>(), same = std::make_shared<Box>();
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> off_caller{false};
    weft::serve_on_lane(request(app, {}, slow), "walks", [gate, caller, &off_caller] {
        off_caller = std::this_thread::get_id() != caller;
        gate->f.wait();
        return 1;
    });
    weft::serve_on_lane(request(app, {}, same), "walks", [] { return 2; });
    weft::serve_on_lane(request(app, {{"n", 3}}, quick), "other", weft::key<std::uint32_t>("n"),
                        [](std::uint32_t n) { return n; });
    EXPECT_EQ(quick->wait(), "ok:3");
    EXPECT_EQ(slow->now(), "");
    EXPECT_EQ(same->now(), "");  // behind the long one on its own lane
    gate->open();
    EXPECT_EQ(slow->wait(), "ok:1");
    EXPECT_EQ(same->wait(), "ok:2");
    EXPECT_TRUE(off_caller);
}

TEST(Lane, OneLaneRunsItsCommandsOneAtATimeInArrivalOrder) {
    auto app = weft::make_headless_app(weft::Context{});
    std::mutex mu;
    std::vector<int> order;
    std::atomic<int> running{0}, overlapped{0};
    std::vector<std::shared_ptr<Box>> boxes;
    for (int i = 0; i < 40; ++i) {
        boxes.push_back(std::make_shared<Box>());
        weft::serve_on_lane(request(app, {}, boxes.back()), "files", [&, i] {
            if (running.fetch_add(1) != 0) ++overlapped;
            if (i % 8 == 0) std::this_thread::sleep_for(5ms);  // let later ones pile up
            {
                std::lock_guard lock(mu);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
    }
    for (auto& b : boxes) ASSERT_EQ(b->wait(), "ok:null");
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlapped.load(), 0);
}

TEST(Lane, AnswersAsServeDoes) {
    auto app = weft::make_headless_app(weft::Context{});
    auto answer = [&](weft::Json payload, auto body) {
        auto box = std::make_shared<Box>();
        weft::serve_on_lane(request(app, std::move(payload), box), "kit", weft::opt<std::string>("s"), body);
        return box->wait();
    };
    EXPECT_EQ(answer({}, [](std::optional<std::string>) { return weft::JsonText{R"({"b":1,"a":2})"}; }),
              R"(ok:{"b":1,"a":2})");
    EXPECT_EQ(answer({}, [](std::optional<std::string>) -> weft::Result<weft::JsonText> { return weft::JsonText{"[]"}; }),
              "ok:[]");
    EXPECT_EQ(answer({}, [](std::optional<std::string>) -> weft::Result<weft::JsonText> { return weft::fail("no"); }),
              R"(err:"no")");
    EXPECT_EQ(answer({}, [](std::optional<std::string>) -> weft::Status { return weft::fail("busy"); }),
              R"(err:"busy")");
    EXPECT_EQ(answer({{"s", 5}}, [](std::optional<std::string>) { return 1; }),
              R"(err:"invalid args `s` for command `cmd`: invalid type: integer `5`, expected a string")");

    // A body that answers later through its resolver.
    auto box = std::make_shared<Box>();
    weft::serve_on_lane(request(app, {}, box), "kit", weft::resolver, [](weft::Resolver r) {
        std::thread([r] { r.resolve_text("\"later\""); }).detach();
        return weft::Deferred{};
    });
    EXPECT_EQ(box->wait(), R"(ok:"later")");
}

TEST(Lane, ShutDownRuntimeRefuses) {
    auto app = weft::make_headless_app(weft::Context{});
    app.runtime().shutdown();
    auto box = std::make_shared<Box>();
    bool ran = false;
    weft::serve_on_lane(request(app, {}, box), "files", [&] { ran = true; });
    EXPECT_EQ(box->now(), R"(err:"command was not answered: the runtime is shut down")");
    EXPECT_FALSE(ran);
}

TEST(Runtime, ConcurrentBlockingJobsEachGetAThread) {
    weft::Runtime rt(1, 8);
    // Warm the pool up so idle threads exist: a job handed in must not go to a thread that an
    // earlier queued job has already claimed.
    {
        std::promise<void> warm;
        rt.spawn_blocking<int>([] { return 0; }, [&](std::optional<int>) { warm.set_value(); });
        ASSERT_EQ(warm.get_future().wait_for(5s), std::future_status::ready);
    }
    std::mutex mu;
    std::condition_variable cv;
    int running = 0, most = 0, done = 0;
    for (int i = 0; i < 5; ++i)
        rt.spawn_blocking<int>(
            [&] {
                std::unique_lock lock(mu);
                most = std::max(most, ++running);
                cv.notify_all();
                // Each job lasts until all five ran at once (or a second, if they never do).
                cv.wait_for(lock, 1s, [&] { return most == 5; });
                --running;
                return 0;
            },
            [&](std::optional<int>) {
                std::lock_guard lock(mu);
                ++done;
                cv.notify_all();
            });
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return done == 5; }));
    EXPECT_EQ(most, 5);
}

TEST(Runtime, ShutdownWithinLeavesLongJobsRunning) {
    auto rt = std::make_unique<weft::Runtime>(2, 2);
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> queued_ran{false}, long_finished{false};
    rt->spawn_on_lane("l", [gate, &long_finished] {
        gate->f.wait();
        long_finished = true;
    });
    rt->spawn_on_lane("l", [&] { queued_ran = true; });
    // A quick job ends within the grace; the long one does not, and nothing queued behind it starts.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(rt->shutdown_within(100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(rt->spawn([] {}));
    rt.reset();  // the runtime goes; the job's thread keeps what it uses
    gate->open();
    for (int i = 0; i < 2000 && !long_finished; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(long_finished);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(queued_ran);

    weft::Runtime idle(2, 2);
    std::promise<void> ran;
    idle.spawn_blocking<int>([] { return 1; }, [&](std::optional<int>) { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(idle.shutdown_within(2s));
}
