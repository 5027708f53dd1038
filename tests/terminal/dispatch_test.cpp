// The five commands through the dispatcher: the state is read first, then the page's keys, then
// the gate; the terminal panel's application reaches the bodies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/request.hpp"
#include "terminal/terminal_state.hpp"

namespace {

using tavro::test::call;

std::string not_managed(const std::string& command) {
    return "err:state not managed for field `state` on command `" + command +
           "`. You must call `.manage()` before using this command";
}

TEST(TerminalDispatch, OtherPanelsRefuseByStateThenGate) {
    auto app = tavro::test::panel_app("pixel-atelier");
    for (const char* name : {"pty_spawn", "pty_write", "pty_resize", "pty_kill"}) {
        // Not even a wrong key is looked at before the state.
        auto c = call(name, {{"id", "x"}, {"cols", -1}, {"shell", 5}}, app);
        EXPECT_TRUE(c.handled) << name;
        EXPECT_EQ(c.box->wait(), not_managed(name));
    }
    EXPECT_EQ(call("pty_shells", weft::Json::object(), app).box->wait(),
              "err:terminal commands are only available in the Terminal app");

    // With a state but another panel: the keys are read, then the gate refuses.
    app.manage(std::make_shared<tavro::TerminalState>());
    EXPECT_EQ(call("pty_write", {{"data", "x"}}, app).box->wait(),
              "err:invalid args `id` for command `pty_write`: command pty_write missing required key id");
    for (auto [name, args] : {std::pair<const char*, weft::Json>{"pty_spawn", weft::Json::object()},
                              {"pty_write", {{"id", 1}, {"data", "x"}}},
                              {"pty_resize", {{"id", 1}, {"cols", 1}, {"rows", 1}}},
                              {"pty_kill", {{"id", 1}}}})
        EXPECT_EQ(call(name, args, app).box->wait(), "err:terminal commands are only available in the Terminal app") << name;
}

TEST(TerminalDispatch, TheTerminalPanelReachesTheBodies) {
    auto app = tavro::test::panel_app("terminal");
    EXPECT_EQ(call("pty_spawn", weft::Json::object(), app).box->wait(), not_managed("pty_spawn"));
    app.manage(std::make_shared<tavro::TerminalState>());

    auto shells = call("pty_shells", weft::Json::object(), app).box->wait();
    EXPECT_NE(shells.find(R"({"id":"sh","name":"shell-sh","path":"/bin/sh"}]})"), std::string::npos) << shells;

    EXPECT_EQ(call("pty_spawn", {{"shell", "/bin/sh"}, {"cols", nullptr}, {"rows", 24}}, app).box->wait(),
              R"(ok:{"id":1,"shell":"/bin/sh"})");
    EXPECT_EQ(call("pty_write", {{"id", 1}, {"data", "echo hi\n"}}, app).box->wait(), "ok:null");
    EXPECT_EQ(call("pty_resize", {{"id", 1}, {"cols", 80}, {"rows", 0}}, app).box->wait(), "ok:null");
    EXPECT_EQ(call("pty_resize", {{"id", 1}, {"cols", 80}}, app).box->wait(),
              "err:invalid args `rows` for command `pty_resize`: command pty_resize missing required key rows");
    EXPECT_EQ(call("pty_spawn", {{"cols", 65536}}, app).box->wait().rfind("err:invalid args `cols` for command `pty_spawn`: ", 0),
              0u);
    EXPECT_EQ(call("pty_kill", {{"id", -1}}, app).box->wait().rfind("err:invalid args `id` for command `pty_kill`: ", 0), 0u);
    EXPECT_EQ(call("pty_kill", {{"id", 1}}, app).box->wait(), "ok:null");
    EXPECT_EQ(call("pty_kill", {{"id", 1}}, app).box->wait(), "ok:null");
    EXPECT_EQ(call("pty_write", {{"id", 1}, {"data", "x"}}, app).box->wait(), "err:no such terminal");
    EXPECT_EQ(call("pty_spawn", {{"shell", "/nonexistent/sh"}}, app).box->wait(),
              "err:No such file or directory (os error 2)");
    EXPECT_EQ(call("pty_spawn", {{"shell", "/bin/sh"}}, app).box->wait(), R"(ok:{"id":2,"shell":"/bin/sh"})");
    EXPECT_EQ(call("pty_kill", {{"id", 2}}, app).box->wait(), "ok:null");
}

}  // namespace
