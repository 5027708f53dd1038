// The asynchronous runtime: worker threads for spawned tasks, a pool for blocking work, and named
// serial lanes for long command bodies.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace weft {

class RuntimeImpl;

class Runtime {
public:
    explicit Runtime(unsigned workers = 4, unsigned max_blocking = 64);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs `task` on a worker thread. False when the runtime takes no more work (shut down).
    bool spawn(std::function<void()> task);

    // Runs `job` on the blocking pool, then `then` on a worker with the job's result, so no worker
    // waits meanwhile. A job that throws hands `then` an empty result (a join failure). False, and
    // `then` never runs, when the job cannot be started (shut down, or no thread could be made).
    template <class R>
    bool spawn_blocking(std::function<R()> job, std::function<void(std::optional<R>)> then) {
        auto shared_then = std::make_shared<std::function<void(std::optional<R>)>>(std::move(then));
        return spawn_blocking_erased([this, job = std::move(job), shared_then]() {
            std::optional<R> out;
            try {
                out.emplace(job());
            } catch (...) {
                out.reset();
            }
            // Shut down meanwhile: finish here rather than lose the answer.
            auto finish = [shared_then, out]() mutable { (*shared_then)(std::move(out)); };
            if (!spawn(finish)) finish();
        });
    }

    // Runs `job` on the serial lane named `lane`, off the event-loop thread: the jobs of one lane run
    // one at a time in the order they were handed in (on the blocking pool, so a long job holds no
    // worker); different lanes run side by side. False when the runtime takes no more work.
    bool spawn_on_lane(std::string_view lane, std::function<void()> job);

    // Stops accepting work and joins the threads (queued work still runs first).
    void shutdown();

    // Stops accepting work and waits at most `grace` for the threads to end. True when they all
    // ended; false when some job still runs: its thread is left running on its own (it keeps what
    // it uses alive) and queued work that has not started never runs.
    bool shutdown_within(std::chrono::milliseconds grace);

private:
    bool spawn_blocking_erased(std::function<void()> job);
    std::unique_ptr<RuntimeImpl> impl_;
};

}  // namespace weft
