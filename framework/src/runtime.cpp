// The asynchronous runtime: a fixed set of workers over one queue, and a blocking pool that grows on
// demand up to its limit and lets idle threads go after a while.
#include "weft/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace weft {

namespace {

constexpr auto blocking_idle_keep = std::chrono::seconds(10);

// A task's failure is logged and stays inside the task.
void run_guarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "weft: task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "weft: task failed with an unknown exception\n");
    }
}

}  // namespace

// Threads hold the core alive, so a runtime shut down from one of its own tasks stays valid until
// that task returns.
class RuntimeCore : public std::enable_shared_from_this<RuntimeCore> {
public:
    explicit RuntimeCore(unsigned max_blocking) : max_blocking_(max_blocking == 0 ? 1 : max_blocking) {}

    void start(unsigned workers) {
        std::lock_guard lock(mu_);
        for (unsigned i = 0; i < (workers == 0 ? 1 : workers); ++i)
            workers_.emplace_back([self = shared_from_this()] { self->worker_loop(); });
    }

    bool spawn(std::function<void()> task) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return false;
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
        return true;
    }

    bool spawn_blocking(std::function<void()> job) {
        std::unique_lock lock(mu_);
        if (stopping_) return false;
        reap_locked();
        if (blocking_idle_ > 0) {
            blocking_queue_.push_back(std::move(job));
            lock.unlock();
            blocking_cv_.notify_one();
            return true;
        }
        if (blocking_.size() < max_blocking_) {
            try {
                std::thread t([self = shared_from_this()] { self->blocking_loop(); });
                auto id = t.get_id();
                blocking_.emplace(id, std::move(t));
            } catch (const std::system_error& e) {
                std::fprintf(stderr, "weft: cannot start a blocking thread: %s\n", e.what());
                if (blocking_.empty()) return false;  // nobody would ever take the job
            }
        }
        // else: the job waits in the queue for the next free thread
        blocking_queue_.push_back(std::move(job));
        return true;
    }

    void shutdown() {
        std::vector<std::thread> to_join;
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
            stopping_ = true;
            for (auto& t : workers_) to_join.push_back(std::move(t));
            workers_.clear();
            for (auto& [id, t] : blocking_) to_join.push_back(std::move(t));
            blocking_.clear();
            for (auto& t : finished_) to_join.push_back(std::move(t));
            finished_.clear();
        }
        cv_.notify_all();
        blocking_cv_.notify_all();
        const auto self = std::this_thread::get_id();
        for (auto& t : to_join) {
            if (t.get_id() == self)
                t.detach();  // shut down from one of our own tasks: that thread ends when its task returns
            else if (t.joinable())
                t.join();
        }
    }

private:
    void worker_loop() {
        std::unique_lock lock(mu_);
        while (true) {
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and drained
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            run_guarded(task);
            task = nullptr;  // release captures outside the lock
            lock.lock();
        }
    }

    void blocking_loop() {
        std::unique_lock lock(mu_);
        while (true) {
            ++blocking_idle_;
            bool ready = blocking_cv_.wait_for(lock, blocking_idle_keep,
                                               [this] { return stopping_ || !blocking_queue_.empty(); });
            --blocking_idle_;
            if (!blocking_queue_.empty()) {
                auto job = std::move(blocking_queue_.front());
                blocking_queue_.pop_front();
                lock.unlock();
                run_guarded(job);
                job = nullptr;
                lock.lock();
                continue;
            }
            if (stopping_) return;
            if (!ready) {
                // Idle too long: leave, and let the next submission or shutdown join this thread.
                auto it = blocking_.find(std::this_thread::get_id());
                if (it != blocking_.end()) {
                    finished_.push_back(std::move(it->second));
                    blocking_.erase(it);
                }
                return;
            }
        }
    }

    // Joins threads that left the pool while idle (they have returned or are about to).
    void reap_locked() {
        for (auto& t : finished_)
            if (t.joinable()) t.join();
        finished_.clear();
    }

    const unsigned max_blocking_;
    std::mutex mu_;
    std::condition_variable cv_, blocking_cv_;
    std::deque<std::function<void()>> queue_, blocking_queue_;
    std::vector<std::thread> workers_;
    std::map<std::thread::id, std::thread> blocking_;
    std::vector<std::thread> finished_;
    unsigned blocking_idle_ = 0;
    bool stopping_ = false;
};

class RuntimeImpl {
public:
    std::shared_ptr<RuntimeCore> core;
};

Runtime::Runtime(unsigned workers, unsigned max_blocking) : impl_(std::make_unique<RuntimeImpl>()) {
    impl_->core = std::make_shared<RuntimeCore>(max_blocking);
    impl_->core->start(workers);
}

Runtime::~Runtime() { shutdown(); }

bool Runtime::spawn(std::function<void()> task) { return impl_->core->spawn(std::move(task)); }

bool Runtime::spawn_blocking_erased(std::function<void()> job) { return impl_->core->spawn_blocking(std::move(job)); }

void Runtime::shutdown() { impl_->core->shutdown(); }

}  // namespace weft
