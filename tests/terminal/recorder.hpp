// A sink that records the reader's events, and waits for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/reader.hpp"
#include "terminal/session.hpp"

namespace tavro::test {

struct Event {
    std::string name;
    weft::Json payload;
};

class Recorder {
public:
    // Every reader holds a share of the recorder for as long as it runs.
    // Events count as taken at once, unless the recorder holds them back (see hold).
    static terminal::EventSink sink(const std::shared_ptr<Recorder>& rec) {
        return [rec](const std::string& name, std::string payload, std::function<void()> taken) {
            rec->add(name, weft::Json::parse(payload), std::move(taken));
        };
    }

    // While held, the events' "taken" waits until release() (a page that takes nothing).
    void hold(bool on) {
        std::vector<std::function<void()>> go;
        {
            std::lock_guard lock(mu_);
            holding_ = on;
            if (!on) go.swap(held_);
        }
        for (auto& f : go) f();
    }
    std::size_t bytes(std::uint32_t id) const { return output(id).size(); }

    std::vector<Event> events() const {
        std::lock_guard lock(mu_);
        return events_;
    }
    // The text of every "pty-data" of the session so far.
    std::string output(std::uint32_t id) const {
        std::lock_guard lock(mu_);
        std::string out;
        for (const auto& e : events_)
            if (e.name == "pty-data" && e.payload["id"] == id) out += e.payload["data"].get<std::string>();
        return out;
    }
    int exits(std::uint32_t id) const {
        std::lock_guard lock(mu_);
        int n = 0;
        for (const auto& e : events_) n += e.name == "pty-exit" && e.payload == weft::Json{{"id", id}};
        return n;
    }
    // Polls the condition itself, with a generous bound.
    bool wait(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    bool wait_output(std::uint32_t id, const std::string& text) const {
        return wait([&] { return output(id).find(text) != std::string::npos; });
    }
    bool wait_exit(std::uint32_t id) const {
        return wait([&] { return exits(id) > 0; });
    }

private:
    void add(const std::string& name, weft::Json payload, std::function<void()> taken) {
        {
            std::lock_guard lock(mu_);
            events_.push_back({name, std::move(payload)});
            if (holding_ && taken) {
                held_.push_back(std::move(taken));
                return;
            }
        }
        if (taken) taken();
    }
    mutable std::mutex mu_;
    std::vector<Event> events_;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};

// Waits until no reader holds the recorder any more (every reader has ended).
inline bool readers_done(const std::shared_ptr<Recorder>& rec) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rec.use_count() > 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return rec.use_count() == 1;
}

// pty_write, waited for (a generous bound; a write that never finishes fails with a text of its own).
inline weft::Status write(TerminalState& state, std::uint32_t id, std::string data,
                          std::chrono::seconds limit = std::chrono::seconds(30)) {
    struct Box {
        std::mutex mu;
        std::condition_variable cv;
        std::optional<weft::Status> status;
    };
    auto box = std::make_shared<Box>();
    terminal::pty_write(state, id, std::move(data), [box](weft::Status s) {
        std::lock_guard lock(box->mu);
        box->status = std::move(s);
        box->cv.notify_all();
    });
    std::unique_lock lock(box->mu);
    if (!box->cv.wait_for(lock, limit, [&] { return box->status.has_value(); })) return weft::fail("write not finished");
    return *box->status;
}

}  // namespace tavro::test
