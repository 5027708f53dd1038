// terminal_pty_bench MODE PROGRAM: starts PROGRAM on a pseudo terminal as pty_spawn does (100 by
// 30, the terminal's environment) and takes in all of its output; prints one JSON line
// {"bytes", "reads", "seconds"}, timed from the start to the end of the output.
//   direct  read(2) on the controlling side, 16384 bytes at a time: the ceiling
//   reader  the session's output reader (UTF-8 cut, one event each read) into a sink that only
//           counts, so no page is involved
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/pty.hpp"
#include "terminal/reader.hpp"
#include "terminal/session.hpp"

namespace {

using namespace tavro::terminal;

int fail(const std::string& text) {
    std::fprintf(stderr, "terminal_pty_bench: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "direct") != 0 && std::strcmp(argv[1], "reader") != 0))
        return fail("usage: terminal_pty_bench direct|reader PROGRAM");
    const bool direct = std::strcmp(argv[1], "direct") == 0;
    pty::Command command;
    command.program = argv[2];
    command.env = shell_environment();

    std::size_t bytes = 0, reads = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto started = pty::start(spawn_size(std::nullopt, std::nullopt), command);
    if (!started) return fail(started.error());
    if (direct) {
        std::vector<char> buffer(kReadBuffer);
        for (;;) {
            const ssize_t n = ::read(started->master.get(), buffer.data(), buffer.size());
            if (n <= 0) break;  // EIO once the program and its terminal side are gone
            bytes += static_cast<std::size_t>(n);
            ++reads;
        }
    } else {
        auto output = pty::duplicate(started->master);
        auto wake = pty::wake_pipe();
        if (!output || !wake) return fail("no second handle or wake pipe");
        // The text's length from the payload: its escapes of one byte each (two characters; the
        // bench's output has no control bytes but CR LF) are counted off.
        EventSink count = [&](const std::string& event, std::string payload, std::function<void()> taken) {
            if (taken) taken();
            if (event != "pty-data") return;
            constexpr std::size_t frame = sizeof("{\"data\":\"\",\"id\":1}") - 1;
            std::size_t escapes = 0;
            for (const char* p = payload.data(); (p = static_cast<const char*>(std::memchr(p, '\\', payload.data() + payload.size() - p)));
                 p += 2)
                ++escapes;
            bytes += payload.size() - frame - escapes;
            ++reads;
        };
        pty_reader(1, std::move(*output), std::move(wake->first), count);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("{\"bytes\": %zu, \"reads\": %zu, \"seconds\": %.6f}\n", bytes, reads, seconds);
    return 0;
}
