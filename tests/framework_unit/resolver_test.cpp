#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <weft/invoke.hpp>

using weft::Json;
using weft::Resolver;

namespace {

struct Recorder {
    std::mutex mu;
    std::vector<std::pair<bool, std::string>> calls;
    Resolver::Sink sink() {
        return [this](bool ok, std::string json) {
            std::lock_guard lock(mu);
            calls.emplace_back(ok, std::move(json));
        };
    }
};

using Calls = std::vector<std::pair<bool, std::string>>;

}  // namespace

TEST(Resolver, FirstAnswerWins) {
    Recorder rec;
    {
        Resolver r(rec.sink());
        EXPECT_FALSE(r.answered());
        Resolver copy = r;
        copy.resolve(Json{{"b", 1}, {"a", "x"}});
        EXPECT_TRUE(r.answered());
        r.reject("too late");
        r.resolve(nullptr);
    }
    EXPECT_EQ(rec.calls, (Calls{{true, R"({"a":"x","b":1})"}}));
}

TEST(Resolver, RejectSendsTheTextAsJsonString) {
    Recorder rec;
    Resolver(rec.sink()).reject("say \"hi\"\n");
    EXPECT_EQ(rec.calls, (Calls{{false, R"("say \"hi\"\n")"}}));
}

TEST(Resolver, DroppedUnansweredRejectsOnceWhenLastCopyGoes) {
    Recorder rec;
    {
        Resolver r(rec.sink());
        { Resolver copy = r; }
        EXPECT_TRUE(rec.calls.empty());
        Resolver moved = std::move(r);
    }
    EXPECT_EQ(rec.calls, (Calls{{false, R"("command was not answered")"}}));
}

TEST(Resolver, OnlyOneAnswerAcrossThreads) {
    for (int round = 0; round < 50; ++round) {
        Recorder rec;
        {
            Resolver r(rec.sink());
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([r, i, &go] {
                    while (!go.load()) std::this_thread::yield();
                    if (i % 2) r.resolve(i); else r.reject("no");
                });
            go = true;
            for (auto& t : threads) t.join();
        }
        ASSERT_EQ(rec.calls.size(), 1u) << "round " << round;
    }
}

TEST(Resolver, InvalidUtf8DoesNotThrow) {
    Recorder rec;
    Resolver r(rec.sink());
    EXPECT_NO_THROW(r.resolve(Json(std::string("bad \xff name"))));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.calls[0].first);
    EXPECT_EQ(rec.calls[0].second, "\"bad \xEF\xBF\xBD name\"");
}

TEST(Answer, ResultGoesToTheResolver) {
    Recorder rec;
    weft::Request ok, err;
    ok.resolver = Resolver(rec.sink());
    err.resolver = Resolver(rec.sink());
    weft::answer(ok, weft::Result<Json>(Json(nullptr)));
    weft::answer(err, weft::Result<Json>(weft::fail("busy")));
    EXPECT_EQ(rec.calls, (Calls{{true, "null"}, {false, R"("busy")"}}));
}
