#include "terminal/reader.hpp"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <weft/json_text.hpp>

#include "platform/process.hpp"
#include "terminal/utf8_cut.hpp"

namespace tavro::terminal {

EventSink emit_sink(weft::App app) {
    return [app = std::move(app)](const std::string& event, std::string payload, std::function<void()> taken) mutable {
        app.emit_json(event, std::move(payload), std::move(taken));
    };
}

std::string data_payload(std::string_view text, std::uint32_t id) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 32);
    out += "{\"data\":";
    weft::append_json_string(out, text);
    out += ",\"id\":";
    out += std::to_string(id);
    out += '}';
    return out;
}

namespace {

// Bytes read and not yet taken by the pages, shared with the events in flight (which may outlive
// the reader). Crossing back under the bound notifies the reader's event descriptor.
struct Untaken {
    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> events{0};
    std::size_t bound;
    pty::Fd room;

    explicit Untaken(std::size_t b, pty::Fd r) : bound(b), room(std::move(r)) {}
    bool full() const { return bytes.load() >= bound || events.load() >= kUntakenEvents; }
    void add(std::size_t n) {
        bytes += n;
        ++events;
    }
    void taken(std::size_t n) {
        const std::size_t before = bytes.fetch_sub(n);
        const std::size_t events_before = events.fetch_sub(1);
        if ((before >= bound && before - n < bound) || events_before == kUntakenEvents) pty::notify(room);
    }
};

// A failed emission is no reason to stop reading; an event that never went counts as taken.
void emit(const EventSink& sink, const std::string& event, std::string payload, std::function<void()> taken) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto run_once = [once, taken = std::move(taken)] {
        if (taken && !once->exchange(true)) taken();
    };
    try {
        sink(event, std::move(payload), run_once);
    } catch (...) {
        run_once();
    }
}

}  // namespace

void pty_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, const EventSink& sink, std::size_t bound) {
    std::vector<char> buffer(kReadBuffer);
    std::shared_ptr<Untaken> untaken;
    if (auto room = pty::event_fd()) untaken = std::make_shared<Untaken>(bound, std::move(*room));
    Utf8Carry carry;
    std::string scratch;
    for (;;) {
        // At the bound, nothing is read until the pages take some: the shell blocks on its output.
        bool woken = false;
        while (untaken && untaken->full()) {
            if (!pty::wait_signal_or_wake(untaken->room, wake)) {
                woken = true;
                break;
            }
            pty::drain(untaken->room);
        }
        if (woken) break;
        const std::size_t n = pty::read_or_wake(output, wake, buffer.data(), buffer.size());
        if (n == 0) break;
        const std::string_view text = carry.take(std::string_view(buffer.data(), n), scratch);
        std::function<void()> taken;
        if (untaken) {
            untaken->add(n);
            taken = [untaken, n] { untaken->taken(n); };
        }
        emit(sink, "pty-data", data_payload(text, id), std::move(taken));
    }
    // What is still carried is an unfinished character: it goes unsent.
    emit(sink, "pty-exit", "{\"id\":" + std::to_string(id) + "}", nullptr);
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
