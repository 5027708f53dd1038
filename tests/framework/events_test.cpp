// Events reach every subscribed page, from any thread, and never a page whose subscription was refused.
#include <gtest/gtest.h>

#include <thread>

#include "fixture.hpp"

using namespace weft_test;

TEST(Events, BackgroundEmitReachesEverySubscribedPageOnly) {
    Reports reports;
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
        EXPECT_EQ(reports.first("listening_main"), "yes");
        EXPECT_EQ(reports.first("listening_granted-2"), "yes");
        EXPECT_EQ(reports.first("listening_other"), "err:Command plugin:event|listen not allowed by ACL");

        std::thread emitter([app]() mutable {
            for (int n = 1; n <= 3; ++n) app.emit("tick", weft::Json{{"n", n}});
        });
        emitter.join();
        EXPECT_EQ(reports.wait("tick_main", 3), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(reports.wait("tick_granted-2", 3), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(reports.first("page_event_granted-2"), "hello");
        EXPECT_EQ(reports.first("page_event_main"), "hello");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(reports.now("tick_other").empty());
        EXPECT_TRUE(reports.now("page_event_other").empty());
    });
}
