// The output reader of one session: its own thread, turning what the shell writes into "pty-data"
// events and ending with one "pty-exit".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <weft/app.hpp>
#include <weft/invoke.hpp>

#include "terminal/pty.hpp"

namespace tavro::terminal {

// Where the reader's events go. The shell's sink emits them to every page; tests record them.
using EventSink = std::function<void(const std::string& event, const weft::Json& payload)>;

// The application's emit, which hands the event to the main thread itself.
EventSink emit_sink(weft::App app);

inline constexpr std::size_t kReadBuffer = 16384;

// Reads until the output ends or fails or the wake pipe's write end is closed, then emits
// "pty-exit"; runs on the calling thread.
void pty_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, const EventSink& sink);

// Starts pty_reader on a thread of its own that nobody joins; the system's error text when the
// thread cannot be started (the descriptors are closed then).
weft::Status start_reader(std::uint32_t id, pty::Fd output, pty::Fd wake, EventSink sink);

}  // namespace tavro::terminal
