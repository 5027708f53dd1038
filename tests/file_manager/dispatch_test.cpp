// The twelve commands through the dispatcher: the gate in another panel's build, the bodies in
// the file-manager panel's, and the group's lane off the calling thread. Every path is inside
// the test's own tree.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "stuck_mount.hpp"
#include "support/request.hpp"
#include "support/stand_ins.hpp"

using tavro::test::call;
using weft::Json;

namespace {

const std::string kRefusal = "err:file commands are only available in the File Manager app";

struct Command {
    const char* name;
    Json args;
    const char* first_key;
};

std::vector<Command> commands(const fmtest::Tree& t) {
    return {
        {"fm_roots", Json::object(), nullptr},
        {"fm_list", {{"path", t.str()}}, "path"},
        {"fm_search", {{"root", t.str()}, {"query", "x"}}, "root"},
        {"fm_preview", {{"path", t.str()}}, "path"},
        {"fm_open", {{"path", t.str()}}, "path"},
        {"fm_new_file", {{"path", t / "x"}}, "path"},
        {"fm_mkdir", {{"path", t / "x"}}, "path"},
        {"fm_trash", {{"paths", Json::array()}}, "paths"},
        {"fm_rename", {{"path", t / "x"}, {"name", "y"}}, "path"},
        {"fm_move", {{"sources", Json::array()}, {"dest", t.str()}}, "sources"},
        {"fm_copy", {{"sources", Json::array()}, {"dest", t.str()}}, "sources"},
        {"fm_props", {{"path", t.str()}}, "path"},
    };
}

std::string answer(const std::string& name, const Json& args, const weft::App& app) {
    return call(name, args, app).box->wait();
}

TEST(Dispatch, EveryCommandRefusedOutsideTheFileManagerPanel) {
    auto app = tavro::test::panel_app("terminal");
    fmtest::Tree t;
    for (const auto& c : commands(t)) {
        auto r = call(c.name, c.args, app);
        EXPECT_TRUE(r.handled) << c.name;
        EXPECT_EQ(r.box->wait(), kRefusal) << c.name;
        if (!c.first_key) continue;
        std::string missing = std::string("err:invalid args `") + c.first_key + "` for command `" + c.name +
                              "`: command " + c.name + " missing required key " + c.first_key;
        EXPECT_EQ(answer(c.name, Json::object(), app), missing) << c.name;
    }
    EXPECT_TRUE(fmtest::fs::is_empty(t.root()));  // nothing was made
    // A later argument is read before the gate too.
    EXPECT_EQ(answer("fm_rename", {{"path", t / "x"}}, app),
              "err:invalid args `name` for command `fm_rename`: command fm_rename missing required key name");
    EXPECT_EQ(answer("fm_search", {{"root", t.str()}, {"query", "x"}, {"limit", -1}}, app)
                  .rfind("err:invalid args `limit`", 0),
              0u);
    EXPECT_EQ(answer("fm_search", {{"root", t.str()}, {"query", "x"}, {"limit", 1.5}}, app)
                  .rfind("err:invalid args `limit`", 0),
              0u);
    EXPECT_EQ(answer("fm_trash", {{"paths", Json::array({t / "a", 1})}}, app).rfind("err:invalid args `paths`", 0), 0u);
}

TEST(Dispatch, BodiesAnswerInTheFileManagerPanel) {
    auto app = tavro::test::panel_app("file-manager");
    fmtest::Tree t;
    t.file("b.txt", "hello");
    t.dir("a");

    auto listed = answer("fm_list", {{"path", t.str()}}, app);
    ASSERT_EQ(listed.substr(0, 3), "ok:");
    EXPECT_EQ(Json::parse(listed.substr(3))["entries"][0]["name"], "a");
    EXPECT_EQ(answer("fm_preview", {{"path", t / "b.txt"}}, app),
              R"(ok:{"kind":"text","text":"hello","truncated":false})");
    EXPECT_EQ(answer("fm_search", {{"root", t.str()}, {"query", "B"}, {"limit", nullptr}}, app).substr(0, 19),
              R"(ok:{"complete":true)");
    EXPECT_EQ(answer("fm_new_file", {{"path", t / "b.txt"}}, app), "ok:{\"path\":\"" + (t / "b (2).txt") + "\"}");
    EXPECT_EQ(answer("fm_rename", {{"path", t / "b.txt"}, {"name", "a"}}, app),
              "err:a file with this name already exists");
    EXPECT_EQ(answer("fm_copy", {{"sources", {t / "b.txt"}}, {"dest", t / "a"}}, app), R"(ok:{"done":1})");
    EXPECT_EQ(answer("fm_props", {{"path", t / "gone"}}, app), "err:not found");
    EXPECT_EQ(answer("fm_roots", Json::object(), app).substr(0, 13), R"(ok:{"drives":)");

    // Opening answers null whether or not the path exists; only the opener's start can fail.
    tavro::test::StandInPath path;
    path.add("xdg-open");
    EXPECT_EQ(answer("fm_open", {{"path", t / "gone"}}, app), "ok:null");
    EXPECT_EQ(path.wait_calls(1).size(), 1u);
    path.remove("xdg-open");
    EXPECT_EQ(answer("fm_open", {{"path", t.str()}}, app), "err:No such file or directory (os error 2)");
}

// A search whose walk meets a folder that does not answer holds only the group's lane: the call
// returns at once, another group's command answers meanwhile, and the group's next command waits
// its turn behind the search.
TEST(Dispatch, ALongWalkHoldsOnlyTheGroupsLane) {
    auto app = tavro::test::panel_app("file-manager");
    fmtest::Tree t;
    t.file("match-1.txt");
    t.file("sub/match-2.txt");
    auto stuck_dir = t.dir("sub/stuck");
    fmtest::StuckMount stuck(stuck_dir);
    if (!stuck.ok()) GTEST_SKIP() << stuck.why();

    std::atomic<bool> returned{false};
    std::shared_ptr<tavro::test::AnswerBox> search;
    std::thread caller([&] {
        search = call("fm_search", {{"root", t.str()}, {"query", "match"}}, app).box;
        returned = true;
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(returned) << "the search held the calling thread";
    if (!returned) stuck.release();  // let the walk go on, so the thread ends
    caller.join();
    ASSERT_TRUE(search);

    // Another group's command is served while the walk waits.
    auto other = call("pty_shells", Json::object(), app);
    EXPECT_FALSE(other.box->wait().empty());
    auto listed = call("fm_list", {{"path", t.str()}}, app).box;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(search->now(), "") << "the walk should still wait in the stuck folder";
    EXPECT_EQ(listed->now(), "") << "the listing should wait behind the search on the lane";

    stuck.release();  // the stuck folder now fails to open and is skipped
    auto listing = listed->wait();
    EXPECT_FALSE(search->now().empty()) << "the search, first on the lane, answers first";
    auto found = Json::parse(search->wait().substr(3));
    EXPECT_EQ(found["complete"], true);
    EXPECT_EQ(found["entries"].size(), 2u);
    EXPECT_EQ(listing.substr(0, 3), "ok:");
}

}  // namespace
