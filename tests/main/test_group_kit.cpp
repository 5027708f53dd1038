// The group kit: a stand-in group written the way every group is (fields, gate, state guard, body),
// reached through a request as the dispatcher hands it over, with a test panel value.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/arm.hpp"
#include "support/request.hpp"

namespace {

struct Counter {
    int value = 0;
};
struct StandInState : tavro::StateGuard<Counter> {
    StandInState() : StateGuard("busy") {}
};

constexpr std::string_view kRefusal = "stand-in commands are only available in the Stand-in app";

// add: state, amount, fail? -> the new value; "throw" fails half-way.
void stand_in_add_arm(weft::Request&& req) {
    weft::serve(req, weft::state<StandInState>(), weft::key<std::uint32_t>("amount"), weft::opt<std::string>("fail"),
                [&](std::shared_ptr<StandInState> state, std::uint32_t amount,
                    std::optional<std::string> fail) -> weft::Result<int> {
                    if (auto g = tavro::gate(req.app, "/app/stand-in", kRefusal); !g) return weft::fail(g.error());
                    auto held = state->lock();
                    if (!held) return weft::fail(held.error());
                    (*held)->value += static_cast<int>(amount);
                    if (fail == "throw") throw std::runtime_error("half-way");
                    if (fail == "step") {
                        held->poison();
                        return weft::fail("step failed");
                    }
                    return (*held)->value;
                });
}

std::string run(weft::App app, weft::Json payload) {
    auto box = std::make_shared<tavro::test::AnswerBox>();
    weft::Request req{"stand_in_add", std::move(payload), {}, {}, std::move(app),
                      weft::Resolver([box](bool ok, std::string json) { box->set(ok, json); })};
    try {
        stand_in_add_arm(std::move(req));
    } catch (const std::runtime_error&) {
        // the framework's runtime logs a body that throws; here the test takes it
    }
    return box->now();
}

TEST(GroupKit, FieldsGateLockAndBodyInTheirOrder) {
    auto app = tavro::test::panel_app("stand-in");
    // The state comes first: nothing registered yet.
    EXPECT_EQ(run(app, {{"amount", 1}}),
              "err:state not managed for field `state` on command `stand_in_add`. You must call `.manage()` before "
              "using this command");
    app.manage(std::make_shared<StandInState>());
    // Then the keys in order, each with the framework's text; the body does not run.
    EXPECT_EQ(run(app, weft::Json::object()),
              "err:invalid args `amount` for command `stand_in_add`: command stand_in_add missing required key amount");
    EXPECT_EQ(run(app, {{"amount", "1"}}),
              "err:invalid args `amount` for command `stand_in_add`: invalid type: string \"1\", expected u32");
    EXPECT_EQ(run(app, {{"amount", 1}, {"fail", 2}}),
              "err:invalid args `fail` for command `stand_in_add`: invalid type: integer `2`, expected a string");
    EXPECT_EQ(run(app, {{"amount", 2}, {"fail", nullptr}}), "ok:2");  // null reads as absent
    EXPECT_EQ(run(app, {{"amount", 3}}), "ok:5");

    // The default build's panel is not the stand-in's: the gate answers before the lock.
    auto other = weft::make_headless_app(weft::Context{});
    other.manage(std::make_shared<StandInState>());
    EXPECT_EQ(run(other, {{"amount", 1}}), "err:" + std::string(kRefusal));
}

TEST(GroupKit, AHolderThatFailsHalfWayPoisonsTheState) {
    for (const char* how : {"throw", "step"}) {
        auto app = tavro::test::panel_app("stand-in");
        app.manage(std::make_shared<StandInState>());
        EXPECT_EQ(run(app, {{"amount", 1}}), "ok:1") << how;
        run(app, {{"amount", 1}, {"fail", how}});
        // Every later lock answers the word, and the half-made change is never seen.
        EXPECT_EQ(run(app, {{"amount", 1}}), "err:busy") << how;
        EXPECT_EQ(run(app, {{"amount", 1}}), "err:busy") << how;
    }
}

TEST(GroupKit, AMovedHolderLeavesTheStateUsable) {
    StandInState state;
    {
        auto held = state.lock();
        ASSERT_TRUE(held);
    }
    auto moved = [&] {
        auto held = state.lock();
        return std::move(*held);  // a moved-from holder must not poison
    }();
    (*moved).value = 4;
    { auto gone = std::move(moved); }
    auto again = state.lock();
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->value, 4);
}

TEST(GroupKit, SpawnedArmsAnswerFromAWorkerAndOnceTheRuntimeIsDown) {
    auto app = weft::make_headless_app(weft::Context{});
    auto box = std::make_shared<tavro::test::AnswerBox>();
    weft::Request req{"x", weft::Json{{"n", 2}}, {}, {}, app,
                      weft::Resolver([box](bool ok, std::string json) { box->set(ok, json); })};
    weft::spawn(std::move(req), weft::key<std::uint32_t>("n"), [](std::uint32_t n) { return n * 2; });
    EXPECT_EQ(box->wait(), "ok:4");
    EXPECT_NE(box->thread(), std::this_thread::get_id());

    app.runtime().shutdown();
    auto late = std::make_shared<tavro::test::AnswerBox>();
    weft::Request after{"x", weft::Json{{"n", 2}}, {}, {}, app,
                        weft::Resolver([late](bool ok, std::string json) { late->set(ok, json); })};
    weft::spawn(std::move(after), weft::key<std::uint32_t>("n"), [](std::uint32_t n) { return n; });
    EXPECT_EQ(late->now(), "err:command was not answered: the runtime is shut down");

    // A blocking job the pool cannot take still finishes once, at once, with nothing.
    int finished = 0;
    std::optional<int> got = 1;
    weft::run_blocking<int>(app.runtime(), [] { return 7; }, [&](std::optional<int> r) {
        ++finished;
        got = r;
    });
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(got);
}

// The sign-in commands answer "worker" once for a task that cannot be started.
TEST(GroupKit, SigninCommandsAnswerWorkerWhenTheRuntimeIsDown) {
    auto app = weft::make_headless_app(weft::Context{});
    app.runtime().shutdown();
    for (const char* name : {"tavro_signin_mint", "tavro_signin_share", "tavro_signin_forget", "tavro_signin_forget_here"}) {
        auto c = tavro::test::call(name, {{"access", "a"}, {"ticket", "t"}}, app);
        EXPECT_TRUE(c.handled) << name;
        EXPECT_EQ(c.answer, "err:worker") << name;
    }
}

}  // namespace
