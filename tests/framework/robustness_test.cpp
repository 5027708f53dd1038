// 100,000 malformed calls leave the application running, and every later call is answered once.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// Slow tasks still running: the application ends its process at once when its loop ends with work
// left, which would take the rest of the test binary with it.
std::atomic<int> slow_running{0};

bool handler(weft::Request&& req) {
    if (req.name == "typed") {
        auto n = weft::arg_u32(req, "n");
        if (!n) return req.resolver.reject(n.error()), true;
        req.resolver.resolve(*n);
        return true;
    }
    if (req.name == "dropped") return true;  // taken and never answered: the resolver answers for it
    if (req.name == "slow") {
        ++slow_running;
        req.app.runtime().spawn([req = std::move(req)]() mutable {
            static thread_local std::minstd_rand rng(std::random_device{}());
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
            req.resolver.resolve(nullptr);
            --slow_running;
        });
        return true;
    }
    return false;
}

const char* malformed_page = R"(<script>
const total = 100000;
let made = 0, settled = 0, wrong = 0;
const call = (cmd, args) => {
  made++;
  return weft.core.invoke(cmd, args).then(() => { settled++; }, (e) => { settled++; if (typeof e !== 'string') wrong++; });
};
const forge = (detail) => document.dispatchEvent(new CustomEvent('weft-call', { detail }));
const big = 'x'.repeat(16 * 1024 * 1024);
const kinds = [
  () => forge('not json at all'),
  () => forge({ not: 'a string' }),
  () => forge('ffffffffffffffffffffffffffffffff\n1\n"typed"\n{"n":1}'),
  () => forge(''),
  () => call('no_such_command', {}),
  () => call('typed', { n: 'not a number' }),
  () => call('typed', { n: -1 }),
  () => call('typed', [1, 2, 3]),
  () => call('typed', 'text'),
  () => call('typed', null),
  () => call('typed\n"typed"', {}),
  () => call('', {}),
  () => call('plugin:', {}),
  () => call('plugin:event|listen', { event: 'bad name!', handler: 'x' }),
  () => call('plugin:event|unlisten', { event: 7 }),
  () => call('plugin:window|title', { label: 'nobody' }),
  () => call('\ud800', {}),
  () => call('dropped', {}),
  () => call('typed', new Uint8Array([1, 2, 3])),
  () => call('typed', { n: 10n }),
];
(async () => {
  for (let i = 0; i < total; i += 1000) {
    const batch = [];
    for (let j = i; j < i + 1000; j++) batch.push(kinds[j % kinds.length]());
    await Promise.allSettled(batch);
  }
  for (let i = 0; i < 4; i++) await call('typed', { n: big });
  let deep = [];
  for (let i = 0; i < 5000; i++) deep = [deep];
  await call('typed', { n: deep });
  const last = await weft.core.invoke('typed', { n: 5 }).catch((e) => 'err:' + e);
  await new Promise((r) => setTimeout(r, 300));
  report('malformed', { last, made, settled, wrong });
})();
</script>)";

const char* race_page = R"(<script>
for (let i = 0; i < 5000; i++) weft.core.invoke('slow', {}).catch(() => {});
report('racing', 'started');
</script>)";

}  // namespace

TEST(Robustness, MalformedCallsAndCallsRacingAClose) {
    Reports reports;
    auto ctx = make_context({{"/malformed.html", report_script() + malformed_page},
                             {"/race.html", report_script() + race_page}},
                            reports, {"typed", "dropped", "slow"});
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("malformed.html");
        ASSERT_TRUE(app.build_window(spec).has_value());

        // Windows closed while their calls are still being answered from worker threads.
        for (int round = 0; round < 5; ++round) {
            spec.label = "granted-race-" + std::to_string(round);
            spec.url = weft::app_url("race.html");
            auto racing = app.build_window(spec);
            ASSERT_TRUE(racing.has_value());
            ASSERT_EQ(reports.wait("racing", round + 1).size(), std::size_t(round + 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
            ASSERT_TRUE(racing->close().has_value());
        }

        auto result = reports.wait("malformed", 1, std::chrono::seconds(240));
        ASSERT_EQ(result.size(), 1u);
        auto r = weft::Json::parse(result[0]);
        EXPECT_EQ(r["last"], 5);
        // Every call settled, each with a string when refused (a second answer to one reply would end
        // the process, which the later calls would notice).
        EXPECT_EQ(r["made"], r["settled"]) << result[0];
        EXPECT_EQ(r["made"], 80005) << result[0];
        EXPECT_EQ(r["wrong"], 0);
        for (int i = 0; i < 1200 && slow_running > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(slow_running.load(), 0);
    });
}
