#include "terminal/reader.hpp"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.hpp"
#include "terminal/utf8_cut.hpp"

namespace tavro::terminal {

EventSink emit_sink(weft::App app) {
    return [app = std::move(app)](const std::string& event, const weft::Json& payload) mutable {
        app.emit(event, payload);
    };
}

namespace {

// A failed emission is no reason to stop reading.
void emit(const EventSink& sink, const std::string& event, const weft::Json& payload) {
    try {
        sink(event, payload);
    } catch (...) {
    }
}

}  // namespace

void pty_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, const EventSink& sink) {
    std::vector<char> buffer(kReadBuffer);
    Utf8Carry carry;
    for (;;) {
        const std::size_t n = pty::read_or_wake(output, wake, buffer.data(), buffer.size());
        if (n == 0) break;
        std::string text = carry.take(std::string_view(buffer.data(), n));
        emit(sink, "pty-data", weft::Json{{"data", std::move(text)}, {"id", id}});
    }
    // What is still carried is an unfinished character: it goes unsent.
    emit(sink, "pty-exit", weft::Json{{"id", id}});
}

weft::Status start_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, EventSink sink) {
    try {
        std::thread thread([id, output = std::move(output), wake = std::move(wake), sink = std::move(sink)]() mutable {
            pty_reader(id, std::move(output), std::move(wake), sink);
            sink = nullptr;  // the application handle goes with the thread
        });
        pthread_setname_np(thread.native_handle(), "pty-reader");
        thread.detach();
        return {};
    } catch (const std::system_error& e) {
        return weft::fail(platform::os_error_text(e.code().value()));
    }
}

}  // namespace tavro::terminal
