// A session's input: writes queued in order and drained by a writer of their own without ever
// blocking the thread that sends them, so a shell that does not read holds up nothing else.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <weft/result.hpp>

#include "terminal/pty.hpp"

namespace tavro::terminal {

class InputQueue {
public:
    // Gets the outcome of one write once all of its bytes are written or it failed.
    using Done = std::function<void(weft::Status)>;

    // `writer` is a handle on the terminal's controlling side, owned from now on.
    explicit InputQueue(pty::Fd writer);
    ~InputQueue() { close(); }
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Writes `bytes` after every earlier write; `done` runs once, on this thread when the bytes go
    // at once, else on the writer's. A signal byte (interrupt, quit, suspend) while earlier input
    // still waits goes ahead of it as the line discipline's signal: the waiting input is dropped,
    // as the terminal drops what the shell has not read, and only what follows that byte is queued.
    void write(std::string bytes, Done done);

    // Ends the writer; what is still queued fails with "no such terminal". Once.
    void close();

private:
    struct Job {
        std::string bytes;
        std::size_t written = 0;
        Done done;
    };
    using Finished = std::vector<std::pair<Done, weft::Status>>;

    // Writes what the terminal takes now from the front of the queue (the lock held).
    void drain_locked(Finished& finished);
    void run();

    pty::Fd writer_;
    weft::Status nonblocking_;  // set once; a handle that could not be made so fails every write
    pty::Fd wake_;  // event descriptor: new work, or the end
    mutable std::mutex mu_;
    std::deque<Job> jobs_;
    std::thread thread_;
    bool closed_ = false;
};

}  // namespace tavro::terminal
