// Events reach every subscribed page, from any thread, and never a page whose subscription was refused.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture.hpp"

using namespace weft_test;

TEST(Events, BackgroundEmitReachesEverySubscribedPageOnly) {
    Reports reports;
    // All three windows load this page, and `me` keeps their reports apart. The second `listen`
    // swallows its refusal because the first already reports one. "main" emits 'from-page' 200 ms
    // after its own subscription, giving the other pages time to subscribe.
    const std::string page = report_script() + R"(<script>
const me = weft.window.getCurrentWindow().label;
weft.event.listen('tick', (e) => report('tick_' + me, e.payload.n)).then(
  () => report('listening_' + me, 'yes'), (e) => report('listening_' + me, 'err:' + e));
weft.event.listen('from-page', (e) => report('page_event_' + me, e.payload)).then(() => {
  if (me === 'main') setTimeout(() => weft.event.emit('from-page', 'hello'), 200);
}, () => {});
</script>)";
    auto ctx = make_context({{"/events.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        for (const char* label : {"main", "granted-2", "other"}) {
            weft::WindowSpec spec;
            spec.label = label;
            spec.url = weft::app_url("events.html");
            ASSERT_TRUE(app.build_window(spec).has_value());
        }
        // These waits come before the emit, since a page that had not subscribed yet could miss a
        // tick.
        EXPECT_EQ(reports.first("listening_main"), "yes");
        EXPECT_EQ(reports.first("listening_granted-2"), "yes");
        EXPECT_EQ(reports.first("listening_other"), "err:Command plugin:event|listen not allowed by ACL");

        // The thread holds its own copy of `app`; `mutable` lets it call non-const members on that
        // copy.
        std::thread emitter([app]() mutable {
            for (int n = 1; n <= 3; ++n) app.emit("tick", weft::Json{{"n", n}});
        });
        emitter.join();
        // The comparison covers order as well as count: ticks from one thread must arrive as 1, 2,
        // 3.
        EXPECT_EQ(reports.wait("tick_main", 3), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(reports.wait("tick_granted-2", 3), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(reports.first("page_event_granted-2"), "hello");
        // The emitting page receives its own event too.
        EXPECT_EQ(reports.first("page_event_main"), "hello");
        // An absence can't be waited for. The granted pages already have their events, so a stray
        // delivery to "other" gets another 300 ms to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(reports.now("tick_other").empty());
        EXPECT_TRUE(reports.now("page_event_other").empty());
    });
}

// `delivered` runs once the pages have run their delivery: a page that takes 150 ms over each event
// holds it back; an event no page listens to is delivered at once. A payload written as text
// arrives as written, awkward characters included.
TEST(Events, DeliveredRunsOnceThePagesHaveTakenTheEvent) {
    Reports reports;
    const std::string page = report_script() + R"(<script>
weft.event.listen('slow', (e) => {
  const until = performance.now() + 150;
  while (performance.now() < until) {}
  report('slow', e.payload.n + e.payload.s);
}).then(() => report('listening', 'yes'));
</script>)";
    auto ctx = make_context({{"/events.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("events.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        // An ASSERT, because without a listener nothing would hold the deliveries back and the
        // timings below would mean nothing.
        ASSERT_EQ(reports.first("listening"), "yes");

        using clock = std::chrono::steady_clock;
        std::mutex mu;
        std::condition_variable cv;
        std::vector<clock::duration> done;
        // All three durations count from here, before the first emit, so they add up: the lower
        // bounds are 130, 280 and 430 ms, each with 20 ms of slack.
        const auto t0 = clock::now();
        // A raw string, so the backslashes reach the page as JSON escapes. For n = 0 the whole
        // payload starts `{"n":0,"s":"q\"`.
        const std::string awkward = R"(,"s":"q\"\\ \u2028\u2029 \u00e9 </script> ${x} `"})";
        for (int n = 0; n < 3; ++n) {
            // The callback writes to locals of this test by reference, so they must outlive it;
            // the wait below holds the test here until all callbacks have run. The lock is there
            // because a callback may run on another thread.
            app.emit_json("slow", "{\"n\":" + std::to_string(n) + awkward, [&] {
                std::lock_guard lock(mu);
                done.push_back(clock::now() - t0);
                cv.notify_all();
            });
        }
        bool nobody = false;
        app.emit("nobody-listens", weft::Json{{"n", 1}}, [&] {
            std::lock_guard lock(mu);
            nobody = true;
            cv.notify_all();
        });
        {
            std::unique_lock lock(mu);
            // The predicate is checked before sleeping, so callbacks that finished earlier aren't
            // missed.
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done.size() == 3 && nobody; }));
            // Each waited for the page's 150 ms before it and its own.
            for (std::size_t i = 0; i < done.size(); ++i)
                EXPECT_GE(done[i], std::chrono::milliseconds(150 * (i + 1) - 20)) << i;
        }
        // An ordinary literal this time: it spells the text after the page has decoded the JSON,
        // and the page puts `n` in front.
        const std::string want = "q\"\\ \u2028\u2029 \u00e9 </script> ${x} `";
        EXPECT_EQ(reports.wait("slow", 3), (std::vector<std::string>{"0" + want, "1" + want, "2" + want}));
    });
}
