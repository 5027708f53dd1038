// The twelve commands through the dispatcher: the gate in this build, the bodies in the
// file-manager panel's.
#include <gtest/gtest.h>

#include "fixture.hpp"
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
const Command kCommands[] = {
    {"fm_roots", Json::object(), nullptr},
    {"fm_list", {{"path", "/"}}, "path"},
    {"fm_search", {{"root", "/"}, {"query", "x"}}, "root"},
    {"fm_preview", {{"path", "/"}}, "path"},
    {"fm_open", {{"path", "/"}}, "path"},
    {"fm_new_file", {{"path", "/x"}}, "path"},
    {"fm_mkdir", {{"path", "/x"}}, "path"},
    {"fm_trash", {{"paths", Json::array()}}, "paths"},
    {"fm_rename", {{"path", "/x"}, {"name", "y"}}, "path"},
    {"fm_move", {{"sources", Json::array()}, {"dest", "/"}}, "sources"},
    {"fm_copy", {{"sources", Json::array()}, {"dest", "/"}}, "sources"},
    {"fm_props", {{"path", "/"}}, "path"},
};

TEST(Dispatch, EveryCommandRefusedOutsideTheFileManagerPanel) {
    for (const auto& c : kCommands) {
        auto r = call(c.name, c.args);
        EXPECT_TRUE(r.handled) << c.name;
        EXPECT_EQ(r.answer, kRefusal) << c.name;
        if (!c.first_key) continue;
        std::string missing = std::string("err:invalid args `") + c.first_key + "` for command `" + c.name +
                              "`: command " + c.name + " missing required key " + c.first_key;
        EXPECT_EQ(call(c.name, Json::object()).answer, missing) << c.name;
    }
    // A later argument is read before the gate too.
    EXPECT_EQ(call("fm_rename", {{"path", "/x"}}).answer,
              "err:invalid args `name` for command `fm_rename`: command fm_rename missing required key name");
    EXPECT_EQ(call("fm_search", {{"root", "/"}, {"query", "x"}, {"limit", -1}}).answer.rfind("err:invalid args `limit`", 0), 0u);
    EXPECT_EQ(call("fm_search", {{"root", "/"}, {"query", "x"}, {"limit", 1.5}}).answer.rfind("err:invalid args `limit`", 0), 0u);
    EXPECT_EQ(call("fm_trash", {{"paths", Json::array({"/a", 1})}}).answer.rfind("err:invalid args `paths`", 0), 0u);
}

TEST(Dispatch, BodiesAnswerInTheFileManagerPanel) {
    auto app = tavro::test::panel_app("file-manager");
    fmtest::Tree t;
    t.file("b.txt", "hello");
    t.dir("a");

    EXPECT_EQ(call("fm_list", {{"path", t.str()}}, app).answer.substr(0, 3), "ok:");
    auto listed = Json::parse(call("fm_list", {{"path", t.str()}}, app).answer.substr(3));
    EXPECT_EQ(listed["entries"][0]["name"], "a");
    EXPECT_EQ(call("fm_preview", {{"path", t / "b.txt"}}, app).answer,
              R"(ok:{"kind":"text","text":"hello","truncated":false})");
    EXPECT_EQ(call("fm_search", {{"root", t.str()}, {"query", "B"}, {"limit", nullptr}}, app).answer.substr(0, 19),
              R"(ok:{"complete":true)");
    EXPECT_EQ(call("fm_new_file", {{"path", t / "b.txt"}}, app).answer, "ok:{\"path\":\"" + (t / "b (2).txt") + "\"}");
    EXPECT_EQ(call("fm_rename", {{"path", t / "b.txt"}, {"name", "a"}}, app).answer,
              "err:a file with this name already exists");
    EXPECT_EQ(call("fm_copy", {{"sources", {t / "b.txt"}}, {"dest", t / "a"}}, app).answer, R"(ok:{"done":1})");
    EXPECT_EQ(call("fm_props", {{"path", t / "gone"}}, app).answer, "err:not found");
    EXPECT_EQ(call("fm_roots", Json::object(), app).answer.substr(0, 13), R"(ok:{"drives":)");

    // Opening answers null whether or not the path exists; only the opener's start can fail.
    tavro::test::StandInPath path;
    path.add("xdg-open");
    EXPECT_EQ(call("fm_open", {{"path", t / "gone"}}, app).answer, "ok:null");
    EXPECT_EQ(path.wait_calls(1).size(), 1u);
    path.remove("xdg-open");
    EXPECT_EQ(call("fm_open", {{"path", t.str()}}, app).answer, "err:No such file or directory (os error 2)");
}

}  // namespace
