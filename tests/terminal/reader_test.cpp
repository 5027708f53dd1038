// The reader on a pipe it reads from, one write at a time, so each read is known: its events, its
// 16384-byte reads and its end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "recorder.hpp"
#include "terminal/pty.hpp"
#include "terminal/reader.hpp"

namespace {

using tavro::terminal::pty::Fd;
using tavro::test::Recorder;

const std::string R = "\xEF\xBF\xBD";

struct PipeReader {
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    Fd out_write, wake_write;
    std::thread thread;

    explicit PipeReader(std::uint32_t id, std::size_t bound = tavro::terminal::kUntakenBound) {
        int out[2], wake[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(wake), 0);
        out_write = Fd(out[1]);
        wake_write = Fd(wake[1]);
        thread = std::thread([id, bound, out = out[0], wake = wake[0], sink = Recorder::sink(rec)] {
            tavro::terminal::pty_reader(id, Fd(out), Fd(wake), sink, bound);
        });
    }
    ~PipeReader() {
        out_write.reset();
        wake_write.reset();
        if (thread.joinable()) thread.join();
    }
    // Writes one chunk and waits for the event it causes.
    void send(const std::string& bytes, std::size_t events_after) {
        ASSERT_EQ(write(out_write.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_TRUE(rec->wait([&] { return rec->events().size() >= events_after; }));
    }
    std::vector<std::string> data() const {
        std::vector<std::string> out;
        for (const auto& e : rec->events())
            if (e.name == "pty-data") out.push_back(e.payload["data"].get<std::string>());
        return out;
    }
};

TEST(Reader, OneEventPerReadWithTheCarryBetween) {
    PipeReader r(7);
    r.send("ab\xC3", 1);
    r.send("\xA9" "c", 2);
    r.send("\xC3", 3);          // only a first byte: an empty text
    r.send("\xA9", 4);
    r.send("x\xFF" "y\xE2\x82", 5);  // 0xFF: the unfinished end is replaced too
    r.send("\xAC", 6);
    EXPECT_EQ(r.data(), (std::vector<std::string>{"ab", "\xC3\xA9" "c", "", "\xC3\xA9", "x" + R + "y" + R, R}));
    auto events = r.rec->events();
    EXPECT_EQ(events[0].payload, (weft::Json{{"data", "ab"}, {"id", 7}}));
    EXPECT_EQ(events[0].payload.dump(), R"({"data":"ab","id":7})");  // keys in ascending order
}

TEST(Reader, ReadsAtMost16384BytesAndDropsAnUnfinishedEnd) {
    PipeReader r(3);
    // A two-byte character across the read boundary arrives whole in the second event.
    r.send(std::string(16383, 'a') + "\xC3\xA9" + std::string(10, 'b') + "\xE2\x82", 2);
    auto d = r.data();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], std::string(16383, 'a'));
    EXPECT_EQ(d[1], "\xC3\xA9" + std::string(10, 'b'));
    // The end of the output: the carried bytes go unsent and only "pty-exit" follows.
    r.out_write.reset();
    ASSERT_TRUE(r.rec->wait_exit(3));
    r.thread.join();
    auto events = r.rec->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, "pty-exit");
    EXPECT_EQ(events[2].payload.dump(), R"({"id":3})");
}

TEST(Reader, TheWakePipeEndsItWhileTheOutputStaysOpen) {
    PipeReader r(9);
    r.send("hi", 1);
    r.wake_write.reset();
    ASSERT_TRUE(r.rec->wait_exit(9));
    r.thread.join();
    EXPECT_EQ(r.rec->exits(9), 1);
    EXPECT_EQ(r.data(), std::vector<std::string>{"hi"});
}

TEST(Reader, AFailingSinkDoesNotStopIt) {
    int out[2], wake[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(wake), 0);
    Fd out_write(out[1]), wake_write(wake[1]);
    auto seen = std::make_shared<std::atomic<int>>(0);
    std::thread t([&] {
        tavro::terminal::pty_reader(1, Fd(out[0]), Fd(wake[0]), [seen](const std::string& name, std::string, std::function<void()>) {
            ++*seen;
            if (name == "pty-data") throw std::runtime_error("no page");
        });
    });
    ASSERT_EQ(write(out_write.get(), "a", 1), 1);
    while (seen->load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(write(out_write.get(), "b", 1), 1);
    while (seen->load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out_write.reset();
    t.join();
    EXPECT_EQ(seen->load(), 3);  // two data events, then the exit
}

TEST(Reader, StopsReadingAtTheBoundOfWhatThePagesHaveNotTaken) {
    constexpr std::size_t bound = 64 * 1024;
    PipeReader r(5, bound);
    r.rec->hold(true);
    ASSERT_EQ(fcntl(r.out_write.get(), F_SETFL, O_NONBLOCK), 0);
    const std::string chunk(16384, 'y');
    std::size_t written = 0;
    // Write until the pipe is full: the reader has stopped taking it.
    auto fill = [&] {
        for (int idle = 0; idle < 20;) {
            const ssize_t n = write(r.out_write.get(), chunk.data(), chunk.size());
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                idle = 0;
            } else {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    };
    fill();
    // It stopped at one of its bounds: bytes, or events not taken.
    const std::size_t read_so_far = r.rec->bytes(5), events = r.rec->events().size();
    EXPECT_TRUE(read_so_far >= bound || events == tavro::terminal::kUntakenEvents) << read_so_far << " " << events;
    EXPECT_LT(read_so_far, bound + tavro::terminal::kReadBuffer);
    EXPECT_LE(events, tavro::terminal::kUntakenEvents);
    EXPECT_GT(written, read_so_far);  // the rest waits in the pipe

    // Once the pages take what they got, reading goes on.
    r.rec->hold(false);
    ASSERT_TRUE(r.rec->wait([&] { return r.rec->bytes(5) == written; }));
    // A wake ends a reader that waits for the pages, too.
    r.rec->hold(true);
    fill();
    r.wake_write.reset();
    EXPECT_TRUE(r.rec->wait_exit(5));
    r.rec->hold(false);
}

}  // namespace
