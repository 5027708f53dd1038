// A sink that records the reader's events, and waits for them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/reader.hpp"

namespace tavro::test {

struct Event {
    std::string name;
    weft::Json payload;
};

class Recorder {
public:
    // Every reader holds a share of the recorder for as long as it runs.
    static terminal::EventSink sink(const std::shared_ptr<Recorder>& rec) {
        return [rec](const std::string& name, const weft::Json& payload) { rec->add(name, payload); };
    }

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
    void add(const std::string& name, const weft::Json& payload) {
        std::lock_guard lock(mu_);
        events_.push_back({name, payload});
    }
    mutable std::mutex mu_;
    std::vector<Event> events_;
};

// Waits until no reader holds the recorder any more (every reader has ended).
inline bool readers_done(const std::shared_ptr<Recorder>& rec) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rec.use_count() > 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return rec.use_count() == 1;
}

}  // namespace tavro::test
