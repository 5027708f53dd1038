// Sessions on real pseudo terminals with /bin/sh: output through "pty-data", size, ending, and the
// failures that must leave the table as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc_stat.hpp"
#include "recorder.hpp"
#include "support/stand_ins.hpp"
#include "terminal/session.hpp"

namespace {

namespace term = tavro::terminal;
using tavro::TerminalState;
using tavro::test::Recorder;

struct Terminal {
    TerminalState state;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    weft::Result<weft::Json> spawn(std::optional<std::string> shell, std::optional<std::string> cwd = std::nullopt,
                                   std::optional<std::uint16_t> cols = std::nullopt,
                                   std::optional<std::uint16_t> rows = std::nullopt) {
        return term::pty_spawn_session(Recorder::sink(rec), state, shell, cwd, cols, rows);
    }
    std::uint32_t sh() {
        auto r = spawn(std::string("/bin/sh"));
        EXPECT_TRUE(r) << (r ? "" : r.error());
        return r ? (*r)["id"].get<std::uint32_t>() : 0;
    }
    std::size_t sessions() { return (*state.lock())->sessions.size(); }
};

// The process id the shell printed as "<tag>:<pid>:", or -1 when it never came.
pid_t reported_pid(const std::shared_ptr<Recorder>& rec, std::uint32_t id, const std::string& tag) {
    const std::regex re(tag + ":([0-9]+):");
    std::string out;
    std::smatch m;
    if (!rec->wait([&] {
            out = rec->output(id);
            return std::regex_search(out, m, re);
        }))
        return -1;
    return std::stoi(m[1]);
}

TEST(Session, EchoComesBackAndAKillEndsTheReaderOnce) {
    Terminal t;
    auto first = t.spawn(std::string("/bin/sh"));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (weft::Json{{"id", 1}, {"shell", "/bin/sh"}}));
    const std::uint32_t second = t.sh();
    EXPECT_EQ(second, 2u);

    ASSERT_TRUE(tavro::test::write(t.state, 1, "echo tv-$((6*7))\n"));
    EXPECT_TRUE(t.rec->wait_output(1, "tv-42")) << t.rec->output(1);
    EXPECT_EQ(t.rec->output(2).find("tv-42"), std::string::npos);  // each session its own output
    ASSERT_TRUE(tavro::test::write(t.state, 1, ""));                     // nothing written, still fine

    ASSERT_TRUE(term::pty_kill(t.state, 1));
    EXPECT_TRUE(t.rec->wait_exit(1));
    EXPECT_EQ(t.sessions(), 1u);
    for (auto status : {tavro::test::write(t.state, 1, "x"), term::pty_resize_session(t.state, 1, 80, 24)}) {
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "no such terminal");
    }
    EXPECT_TRUE(term::pty_kill(t.state, 1));   // again: still null
    EXPECT_TRUE(term::pty_kill(t.state, 77));  // unknown

    // A shell that exits by itself ends its reader; its session stays until killed.
    ASSERT_TRUE(tavro::test::write(t.state, second, "exit\n"));
    EXPECT_TRUE(t.rec->wait_exit(second));
    EXPECT_EQ(t.sessions(), 1u);
    ASSERT_TRUE(term::pty_kill(t.state, second));
    EXPECT_EQ(t.sessions(), 0u);

    ASSERT_TRUE(tavro::test::readers_done(t.rec));
    EXPECT_EQ(t.rec->exits(1), 1);
    EXPECT_EQ(t.rec->exits(second), 1);
    EXPECT_EQ(t.rec->events().back().name, "pty-exit");
}

TEST(Session, SizeAtStartAndAfterAResizeAsTheShellSeesIt) {
    Terminal t;
    const std::uint32_t id = t.sh();
    ASSERT_TRUE(tavro::test::write(t.state, id, "echo sz:$(stty size)\n"));
    EXPECT_TRUE(t.rec->wait_output(id, "sz:30 100")) << t.rec->output(id);
    ASSERT_TRUE(term::pty_resize_session(t.state, id, 250, 1));  // rows raised to 2
    ASSERT_TRUE(tavro::test::write(t.state, id, "echo sz:$(stty size)\n"));
    EXPECT_TRUE(t.rec->wait_output(id, "sz:2 250")) << t.rec->output(id);

    auto given = t.spawn(std::string("/bin/sh"), std::nullopt, 3, 40);  // columns raised to 10
    ASSERT_TRUE(given);
    const auto other = (*given)["id"].get<std::uint32_t>();
    ASSERT_TRUE(tavro::test::write(t.state, other, "echo sz:$(stty size)\n"));
    EXPECT_TRUE(t.rec->wait_output(other, "sz:40 10")) << t.rec->output(other);
    term::pty_kill(t.state, id);
    term::pty_kill(t.state, other);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, ABackgroundJobDoesNotKeepTheReaderAlive) {
    Terminal t;
    const std::uint32_t id = t.sh();
    // A job in a session of its own keeps the terminal open whatever the shell's job control does.
    ASSERT_TRUE(tavro::test::write(t.state, id, "setsid sh -c 'echo bg:$$:; exec sleep 1000' &\n"));
    const pid_t job = reported_pid(t.rec, id, "bg");
    ASSERT_GT(job, 0) << t.rec->output(id);
    ASSERT_EQ(kill(job, 0), 0);

    ASSERT_TRUE(term::pty_kill(t.state, id));
    EXPECT_TRUE(t.rec->wait_exit(id));
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
    kill(job, SIGKILL);  // the job outlived the shell; it is not ours to wait for
}

TEST(Session, AProgramThatCannotStartLeavesTheTableAsItWas) {
    Terminal t;
    struct Case {
        std::string program, error;
    } cases[] = {
        {"/nonexistent/shell", "No such file or directory (os error 2)"},
        {"/", "Permission denied (os error 13)"},
        {std::string("/bin/sh\0-x", 10), "Invalid argument (os error 22)"},
    };
    for (const auto& c : cases) {
        auto r = t.spawn(c.program);
        ASSERT_FALSE(r) << c.program;
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(t.sessions(), 0u);
    }
    EXPECT_TRUE(t.rec->events().empty());
    EXPECT_EQ(t.sh(), 1u);  // the next id is still the first
    term::pty_kill(t.state, 1);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, DefaultProgramFolderAndEnvironment) {
    const std::filesystem::path profile = std::filesystem::temp_directory_path() / ("tavro-term-prof-" + std::to_string(getpid()));
    std::filesystem::create_directories(profile);

    struct Case {
        std::string cwd, folder;
    } cases[] = {
        {"/nonexistent", profile.string()},  // not a folder: the profile
        {"/", "/"},
    };
    for (const auto& c : cases) {
        tavro::test::StandInPath path;
        // The login shell the page gets when it names none.
        path.add("login-sh",
                 "echo \"pwd:$(pwd):\"; echo \"env:$TERM:$COLORTERM:$TERM_PROGRAM:\"; "
                 "while read -r line; do echo \"got:$line:\"; done");
        const std::string shell = (path.dir() / "login-sh").string();
        setenv("SHELL", shell.c_str(), 1);
        setenv("USERPROFILE", profile.c_str(), 1);
        setenv("TERM", "dumb", 1);
        Terminal t;
        auto r = t.spawn(std::nullopt, c.cwd);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, (weft::Json{{"id", 1}, {"shell", shell}}));
        EXPECT_TRUE(t.rec->wait_output(1, "pwd:" + c.folder + ":")) << t.rec->output(1);
        EXPECT_TRUE(t.rec->wait_output(1, "env:xterm-256color:truecolor:TavroTerminal:"));
        ASSERT_TRUE(tavro::test::write(t.state, 1, "h\xC3\xA9llo\n"));
        EXPECT_TRUE(t.rec->wait_output(1, "got:h\xC3\xA9llo:"));
        EXPECT_EQ(path.calls(), (std::vector<std::vector<std::string>>{{"login-sh"}}));
        term::pty_kill(t.state, 1);
        EXPECT_TRUE(tavro::test::readers_done(t.rec));
    }
    std::filesystem::remove_all(profile);
}

TEST(Session, AChildThatFailsBeforeItsProgramRunsIsAFailedSpawn) {
    // The profile folder is taken untested; one that cannot be entered fails the spawn.
    setenv("USERPROFILE", "/nonexistent/profile", 1);
    Terminal t;
    auto r = t.spawn(std::string("/bin/sh"), std::string("/nonexistent/too"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(t.sessions(), 0u);
    EXPECT_TRUE(t.rec->events().empty());
    unsetenv("USERPROFILE");
}

TEST(Session, TheShellStartsWithACleanSignalStateAndOnlyItsTerminal) {
    // What a started program must not inherit: a descriptor without close-on-exec, a blocked and
    // an ignored signal of the starting thread.
    const int stray = fcntl(STDERR_FILENO, F_DUPFD, 100);
    ASSERT_GE(stray, 100);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    auto old_pipe = signal(SIGPIPE, SIG_IGN);

    tavro::test::StandInPath path;
    path.add("probe", "for f in /proc/$$/fd/*; do printf 'fd:%s ' \"${f##*/}\"; done; echo; "
                      "while read -r k v; do case $k in SigBlk:|SigIgn:) echo \"$k$v\";; esac; done < /proc/$$/status; "
                      "read -r _");
    Terminal t;
    auto r = t.spawn((path.dir() / "probe").string());
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    signal(SIGPIPE, old_pipe);
    close(stray);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(t.rec->wait_output(1, "SigIgn:0000000000000000")) << t.rec->output(1);
    const std::string out = t.rec->output(1);
    EXPECT_NE(out.find("SigBlk:0000000000000000"), std::string::npos) << out;
    EXPECT_EQ(out.find("fd:" + std::to_string(stray) + " "), std::string::npos) << out;
    EXPECT_NE(out.find("fd:0 fd:1 "), std::string::npos) << out;  // the terminal (and the shell's own)
    term::pty_kill(t.state, 1);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, ABrokenLockAnswersBusyAndChangesNothing) {
    Terminal t;
    const std::uint32_t id = t.sh();
    {
        auto held = t.state.lock();
        ASSERT_TRUE(held);
        (*held).poison();
    }
    auto spawned = t.spawn(std::string("/bin/sh"));
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error(), "busy");
    for (auto status : {tavro::test::write(t.state, id, "exit\n"), term::pty_resize_session(t.state, id, 80, 24),
                        term::pty_kill(t.state, id)}) {
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "busy");
    }
}

}  // namespace

namespace {

// A process is gone once it is no more, or only a zombie waiting for whoever reaps it now.
bool gone(pid_t pid) {
    const auto stat = tavro::platform::read_proc_stat(pid);
    return !stat || stat->state == 'Z';
}

}  // namespace

TEST(Session, AKillEndsTheWholeSessionButNotAJobThatLeftIt) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    Terminal t;
    auto r = t.spawn(std::string("/bin/bash"));
    ASSERT_TRUE(r) << r.error();
    // Job control gives each job a group of its own; one ignores the hang-up and needs the kill.
    ASSERT_TRUE(tavro::test::write(t.state, 1,
                                   "sleep 1000 & echo bg:$!:\n"
                                   "nohup sleep 1000 >/dev/null 2>&1 & echo nohup:$!:\n"
                                   "setsid sh -c 'echo own:$$:; exec sleep 1000' &\n"));
    const pid_t job = reported_pid(t.rec, 1, "bg"), immune = reported_pid(t.rec, 1, "nohup"),
                own = reported_pid(t.rec, 1, "own");
    ASSERT_GT(job, 0) << t.rec->output(1);
    ASSERT_GT(immune, 0) << t.rec->output(1);
    ASSERT_GT(own, 0) << t.rec->output(1);

    ASSERT_TRUE(term::pty_kill(t.state, 1));
    EXPECT_TRUE(t.rec->wait([&] { return gone(job) && gone(immune); }, std::chrono::seconds(10)));
    EXPECT_FALSE(gone(own));
    EXPECT_TRUE(t.rec->wait_exit(1));
    kill(own, SIGKILL);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, AWriteToAShellThatDoesNotReadHoldsUpNothingElse) {
    Terminal t;
    const std::uint32_t deaf = t.sh(), other = t.sh();
    ASSERT_TRUE(tavro::test::write(t.state, deaf, "stty raw -echo; echo deaf:; exec sleep 1000\n"));
    ASSERT_TRUE(t.rec->wait_output(deaf, "deaf:"));

    std::atomic<int> answered{0};
    std::string first_answer;
    term::pty_write(t.state, deaf, std::string(400 * 1024, 'x'), [&](weft::Status s) {
        first_answer = s ? "ok" : s.error();
        ++answered;
    });
    // Later input of the same session waits its turn; other sessions and commands do not.
    term::pty_write(t.state, deaf, "more", [&](weft::Status) { ++answered; });
    ASSERT_TRUE(tavro::test::write(t.state, other, "echo still-$((2*3))\n", std::chrono::seconds(5)));
    EXPECT_TRUE(t.rec->wait_output(other, "still-6"));
    ASSERT_TRUE(term::pty_resize_session(t.state, deaf, 80, 24));
    EXPECT_EQ(answered.load(), 0);

    ASSERT_TRUE(term::pty_kill(t.state, deaf));
    EXPECT_TRUE(t.rec->wait([&] { return answered.load() == 2; }));
    EXPECT_EQ(first_answer, "no such terminal");
    term::pty_kill(t.state, other);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, AnInterruptGoesAheadOfAQueuedPaste) {
    Terminal t;
    const std::uint32_t id = t.sh();
    // A foreground program that reads nothing; the paste would run as commands once it ends.
    ASSERT_TRUE(tavro::test::write(t.state, id, "echo ready:; sleep 1000\n"));
    ASSERT_TRUE(t.rec->wait_output(id, "ready:"));
    std::string paste;
    while (paste.size() < 300 * 1024) paste += "echo P$((1+1))Q\n";
    std::atomic<bool> paste_done{false};
    std::string paste_answer;
    term::pty_write(t.state, id, paste, [&](weft::Status s) {
        paste_answer = s ? "ok" : s.error();
        paste_done = true;
    });
    ASSERT_FALSE(paste_done.load());  // the terminal's buffers are full

    ASSERT_TRUE(tavro::test::write(t.state, id, "\x03", std::chrono::seconds(5)));
    EXPECT_TRUE(paste_done.load());
    EXPECT_EQ(paste_answer, "Operation canceled (os error 125)");
    ASSERT_TRUE(tavro::test::write(t.state, id, "echo done-$((3*3))\n"));
    EXPECT_TRUE(t.rec->wait_output(id, "done-9"));
    EXPECT_EQ(t.rec->output(id).find("P2Q"), std::string::npos);  // none of the paste ran
    term::pty_kill(t.state, id);
    EXPECT_TRUE(tavro::test::readers_done(t.rec));
}

TEST(Session, AProgramAnotherThreadStartsMeanwhileInheritsNoTerminal) {
    // Each child of the other thread lists the descriptors it got past 0-2.
    std::atomic<bool> stop{false};
    std::vector<std::string> leaks;
    std::thread other([&] {
        while (!stop.load()) {
            int out[2];
            if (pipe2(out, O_CLOEXEC) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {
                dup2(out[1], 1);
                execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do case ${f##*/} in 0|1|2) ;; *) readlink \"$f\";; esac; done",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            close(out[1]);
            std::string got;
            char buf[512];
            ssize_t n;
            while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
            close(out[0]);
            waitpid(pid, nullptr, 0);
            if (got.find("/dev/pts") != std::string::npos || got.find("ptmx") != std::string::npos) leaks.push_back(got);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int started = 0;
    while (std::chrono::steady_clock::now() < until) {
        term::pty::Command command;
        command.program = "/bin/true";
        auto s = term::pty::start({24, 80}, command);
        ASSERT_TRUE(s) << s.error();
        EXPECT_NE(fcntl(s->master.get(), F_GETFD) & FD_CLOEXEC, 0);
        s->child.release();
        ++started;
    }
    stop = true;
    other.join();
    EXPECT_GT(started, 10);
    EXPECT_TRUE(leaks.empty()) << leaks.size() << " children got a terminal, e.g. " << leaks.front();
}
