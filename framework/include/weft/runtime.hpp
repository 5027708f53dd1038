// The asynchronous runtime: worker threads for spawned tasks and a pool for blocking work.
#pragma once

#include <functional>
#include <memory>
#include <optional>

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

    // Stops accepting work and joins the threads.
    void shutdown();

private:
    bool spawn_blocking_erased(std::function<void()> job);
    std::unique_ptr<RuntimeImpl> impl_;
};

}  // namespace weft
