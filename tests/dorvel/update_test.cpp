// The self-update: the progress text and its percent rule, and tavro_update_install's checks and
// the way each kind of file is started (stand-ins for cmd and xdg-open).
#include <thread>

#include "fixture.hpp"
#include "main/update_commands.hpp"
#include "support/stand_ins.hpp"

namespace {

using tavro::test::b64;
using Argv = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(UpdateProgress, KeysInTheirOrderAndThePercentRule) {
    EXPECT_EQ(tavro::update_progress_json(2, 3, 67), R"({"received":2,"total":3,"percent":67})");
    EXPECT_EQ(tavro::update_progress_json(18446744073709551615ull, 0, -1),
              R"({"received":18446744073709551615,"total":0,"percent":-1})");
    struct Case {
        std::uint64_t received, total;
        std::int32_t percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {1, 200, 1}, {5, 4, 100}, {0, 7, 0}, {7, 7, 100}, {1, 0, -1}, {0, 0, -1},
                 {199, 200, 100}, {3, 200, 2}, {1, 1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tavro::update_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

class UpdateInstall : public tavro::test::SlotTest {
protected:
    fs::path receive(const std::string& name, const std::string& bytes, std::optional<std::uint64_t> total) {
        weft::Json args{{"filename", name}};
        if (total) args["total"] = *total;
        now("tavro_update_begin", args);
        if (!bytes.empty()) now("tavro_update_chunk", {{"data", b64(bytes)}});
        return update_dir() / name;
    }
    std::string install() {
        auto r = tavro::install_update(*update_, [this] {
            ++exits_;
            return exit_answer_;
        });
        return r ? "ok:" + *r : "err:" + r.error();
    }
    int exits_ = 0;
    weft::Status exit_answer_;
    tavro::test::StandInPath path_;
};

TEST_F(UpdateInstall, EachKindStartsItsWayThenTheExitFollows) {
    path_.add("cmd");
    path_.add("xdg-open");
    std::size_t started = 0;
    for (const char* name : {"shell.exe", "shell.MSI", "shell.deb"}) {
        auto file = receive(name, "bytes", 5);
        EXPECT_EQ(install(), "ok:" + file.string()) << name;
        EXPECT_TRUE(fs::exists(file)) << "the slot keeps the file";
        // Not waited for by the shell: one at a time here, so the records come in order.
        path_.wait_calls(++started);
    }
    const auto calls = path_.calls();
    EXPECT_EQ(calls, (std::vector<Argv>{
                         {"cmd", "/C", "start", "", (update_dir() / "shell.exe").string(), "/S", "/UPDATE", "/R"},
                         {"cmd", "/C", "start", "", (update_dir() / "shell.MSI").string(), "/S", "/UPDATE", "/R"},
                         {"xdg-open", (update_dir() / "shell.deb").string()}}));
    EXPECT_EQ(exits_, 3);
}

TEST_F(UpdateInstall, AnAppImageIsMadeExecutableForItsOwnerAndStarted) {
    const auto marker = tmp_ / "ran";
    auto file = receive("shell.AppImage", "#!/bin/sh\necho started > '" + marker.string() + "'\n", std::nullopt);
    EXPECT_EQ(install(), "ok:" + file.string());
    EXPECT_EQ(tavro::test::mode_of(file), 0700u);
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(tavro::test::read_file(marker), "started\n");
    // The slot keeps its file after the start: a later chunk writes into that same file again, and
    // a file put in its place is not taken for it.
    const auto size = fs::file_size(file);
    EXPECT_EQ(now("tavro_update_chunk", {{"data", b64("#\n")}}), "ok:" + std::to_string(size + 2));
    EXPECT_EQ(fs::file_size(file), size + 2);
    fs::remove(file);
    tavro::test::write_file(file, "#!/bin/sh\n");
    EXPECT_EQ(now("tavro_update_chunk", {{"data", b64("x")}}), "err:No such file or directory (os error 2)");
    EXPECT_EQ(install(), "err:incomplete download");
}

TEST_F(UpdateInstall, ChecksBeforeAnyStart) {
    path_.add("cmd");
    EXPECT_EQ(install(), "err:no download in progress");
    auto file = receive("shell.exe", "", std::nullopt);
    EXPECT_EQ(install(), "err:incomplete download");  // empty
    file = receive("shell.exe", "abc", 4);
    EXPECT_EQ(install(), "err:size mismatch");
    tavro::test::write_file(file, "abcd");  // larger on disk than received
    EXPECT_EQ(install(), "err:incomplete download");
    fs::remove(file);
    EXPECT_EQ(install(), "err:incomplete download");
    EXPECT_TRUE(path_.calls().empty());
    EXPECT_EQ(exits_, 0);
    // Through the command as well; the slot is kept for another try.
    EXPECT_EQ(now("tavro_update_install"), "err:incomplete download");
    EXPECT_TRUE(update_->lock().value()->path.has_value());
}

TEST_F(UpdateInstall, AStartFailureIsNamedAndNoExitFollows) {
    auto file = receive("shell.exe", "abc", 3);  // no cmd on PATH
    EXPECT_EQ(install(), "err:Failed to start installer: No such file or directory (os error 2)");
    receive("shell.deb", "abc", 3);  // nor xdg-open
    EXPECT_EQ(install(), "err:Failed to start installer: No such file or directory (os error 2)");
    EXPECT_EQ(exits_, 0);
    // An exit thread that cannot start is the answer, though the installer runs.
    path_.add("xdg-open");
    exit_answer_ = weft::fail("Resource temporarily unavailable (os error 11)");
    EXPECT_EQ(install(), "err:Resource temporarily unavailable (os error 11)");
    EXPECT_EQ(path_.wait_calls(1).size(), 1u);
}

TEST_F(UpdateInstall, APoisonedSlotAnswersItsWord) {
    update_->lock().value().poison();
    EXPECT_EQ(install(), "err:state poisoned");
    EXPECT_EQ(now("tavro_update_chunk", {{"data", ""}}), "err:state poisoned");
}

}  // namespace
