// The output reader of one session: its own thread, turning what the shell writes into "pty-data"
// events and ending with one "pty-exit". It reads only while the pages have taken all but a bound
// of what it sent, so a shell that writes faster than the pages take blocks on its own output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <weft/app.hpp>
#include <weft/invoke.hpp>

#include "terminal/pty.hpp"

namespace tavro::terminal {

// Where the reader's events go, with their payload as JSON text; `taken` is run once the pages have
// taken the event (on any thread, once). The shell's sink emits to every page; tests record them.
using EventSink = std::function<void(const std::string& event, std::string payload_json, std::function<void()> taken)>;

// The application's emit, which hands the event to the main thread itself.
EventSink emit_sink(weft::App app);

inline constexpr std::size_t kReadBuffer = 16384;
// Bytes read and not yet taken by the pages at which the reader stops reading.
inline constexpr std::size_t kUntakenBound = 256 * 1024;
// Events not yet taken at which the reader stops too: a page that takes its time over each event
// then gets fewer, fuller ones, and its queue of events stays short.
inline constexpr std::size_t kUntakenEvents = 16;

// The "pty-data" payload, {"data": text, "id": id}, as JSON text.
std::string data_payload(std::string_view text, std::uint32_t id);

// Reads until the output ends or fails or the wake pipe's write end is closed, then emits
// "pty-exit"; runs on the calling thread.
void pty_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, const EventSink& sink,
                std::size_t bound = kUntakenBound);

// Starts pty_reader on a thread of its own that nobody joins; the system's error text when the
// thread cannot be started (the descriptors are closed then).
weft::Status start_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, EventSink sink);

}  // namespace tavro::terminal
