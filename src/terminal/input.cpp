#include "terminal/input.hpp"

#include <pthread.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/process.hpp"
#include "terminal/session.hpp"

namespace tavro::terminal {

namespace {

void finish(std::vector<std::pair<InputQueue::Done, weft::Status>>& finished) {
    for (auto& [done, status] : finished) {
        if (done) done(std::move(status));
    }
    finished.clear();
}

weft::Status canceled() { return weft::fail(platform::os_error_text(ECANCELED)); }

}  // namespace

InputQueue::InputQueue(pty::Fd writer) : writer_(std::move(writer)), nonblocking_(pty::set_nonblocking(writer_)) {
    if (auto ev = pty::event_fd()) wake_ = std::move(*ev);
}

void InputQueue::drain_locked(Finished& finished) {
    while (!jobs_.empty()) {
        Job& job = jobs_.front();
        auto n = nonblocking_ ? pty::write_some(writer_, std::string_view(job.bytes).substr(job.written))
                              : weft::Result<std::size_t>(weft::fail(nonblocking_.error()));
        if (!n) {
            // The write fails; the ones after it are tried on their own.
            finished.emplace_back(std::move(job.done), weft::fail(std::move(n).error()));
            jobs_.pop_front();
            continue;
        }
        job.written += *n;
        if (job.written < job.bytes.size()) return;  // the terminal is full for now
        finished.emplace_back(std::move(job.done), weft::Status{});
        jobs_.pop_front();
    }
}

void InputQueue::write(std::string bytes, Done done) {
    Finished finished;
    {
        std::lock_guard lock(mu_);
        if (closed_) {
            finished.emplace_back(std::move(done), weft::fail(std::string(kNoSuchTerminal)));
        } else {
            if (!jobs_.empty()) {
                if (auto sig = pty::find_signal_byte(writer_, bytes)) {
                    for (auto& job : jobs_) finished.emplace_back(std::move(job.done), canceled());
                    jobs_.clear();
                    if (auto delivered = pty::deliver_signal(writer_, sig->signal); !delivered) {
                        finished.emplace_back(std::move(done), std::move(delivered));
                        done = nullptr;
                    }
                    bytes.erase(0, sig->at + 1);
                }
            }
            if (done) {
                const bool idle = jobs_.empty();
                jobs_.push_back({std::move(bytes), 0, std::move(done)});
                if (idle) drain_locked(finished);
                if (!jobs_.empty()) {
                    if (!thread_.joinable()) {
                        try {
                            thread_ = std::thread([this] { run(); });
                            pthread_setname_np(thread_.native_handle(), "pty-writer");
                        } catch (const std::system_error& e) {
                            // Without its writer the queue cannot drain: this write fails now.
                            finished.emplace_back(std::move(jobs_.back().done),
                                                  weft::fail(platform::os_error_text(e.code().value())));
                            jobs_.pop_back();
                        }
                    }
                    pty::notify(wake_);
                }
            }
        }
    }
    finish(finished);
}

void InputQueue::run() {
    for (;;) {
        Finished finished;
        bool waiting = false;
        {
            std::lock_guard lock(mu_);
            if (closed_) return;
            pty::drain(wake_);
            drain_locked(finished);
            waiting = !jobs_.empty();
        }
        finish(finished);
        if (waiting)
            pty::wait_writable_or_wake(writer_, wake_);
        else
            (void)pty::wait_signal_or_wake(wake_, wake_);
    }
}

void InputQueue::close() {
    Finished finished;
    {
        std::lock_guard lock(mu_);
        if (closed_) return;
        closed_ = true;
        for (auto& job : jobs_) finished.emplace_back(std::move(job.done), weft::fail(std::string(kNoSuchTerminal)));
        jobs_.clear();
        pty::notify(wake_);
    }
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    finish(finished);
    writer_.reset();
}

}  // namespace tavro::terminal
