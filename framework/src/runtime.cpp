// The asynchronous runtime: a fixed set of workers over one queue, a blocking pool that grows on
// demand up to its limit and lets idle threads go after a while, and serial lanes drained on that
// pool.
#include "weft/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
// that task returns, and a thread left running at exit keeps what it uses.
class RuntimeCore : public std::enable_shared_from_this<RuntimeCore> {
public:
    explicit RuntimeCore(unsigned max_blocking) : max_blocking_(max_blocking == 0 ? 1 : max_blocking) {}

    void start(unsigned workers) {
        std::lock_guard lock(mu_);
        for (unsigned i = 0; i < (workers == 0 ? 1 : workers); ++i) {
            workers_.emplace_back([self = shared_from_this()] { self->thread_main(&RuntimeCore::worker_loop); });
            ++live_;
        }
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
        {
            std::lock_guard lock(mu_);
            if (stopping_ || !enqueue_blocking_locked(std::move(job))) return false;
        }
        blocking_cv_.notify_one();
        return true;
    }

    bool spawn_on_lane(std::string_view name, std::function<void()> job) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return false;
            auto it = lanes_.find(name);
            if (it == lanes_.end()) it = lanes_.emplace(std::string(name), Lane{}).first;
            Lane& lane = it->second;
            lane.jobs.push_back(std::move(job));
            if (lane.draining) return true;  // the lane's drainer takes it in turn
            if (!enqueue_blocking_locked([this, &lane] { drain_lane(lane); })) {
                lane.jobs.pop_back();
                return false;
            }
            lane.draining = true;
        }
        blocking_cv_.notify_one();
        return true;
    }

    void shutdown() {
        std::vector<std::thread> to_join;
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
            stopping_ = true;
            to_join = take_threads_locked();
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

    bool shutdown_within(std::chrono::milliseconds grace) {
        std::vector<std::thread> threads;
        bool ended = false;
        std::deque<std::function<void()>> dropped_tasks, dropped_jobs;
        std::vector<std::function<void()>> dropped_lane_jobs;
        {
            std::unique_lock lock(mu_);
            stopping_ = true;
            threads = take_threads_locked();
            cv_.notify_all();
            blocking_cv_.notify_all();
            const unsigned own = current_core == this ? 1 : 0;
            ended = ended_cv_.wait_for(lock, grace, [&] { return live_ <= own; });
            if (!ended) {
                // Whatever has not started yet never will; running jobs finish on their own.
                abandoned_ = true;
                dropped_tasks.swap(queue_);
                dropped_jobs.swap(blocking_queue_);
                for (auto& [name, lane] : lanes_) {
                    for (auto& j : lane.jobs) dropped_lane_jobs.push_back(std::move(j));
                    lane.jobs.clear();
                }
            }
        }
        // Dropped work is destroyed outside the lock: a call it carried answers as it goes.
        dropped_tasks.clear();
        dropped_jobs.clear();
        dropped_lane_jobs.clear();
        const auto self = std::this_thread::get_id();
        for (auto& t : threads) {
            if (!ended || t.get_id() == self)
                t.detach();
            else if (t.joinable())
                t.join();
        }
        return ended;
    }

private:
    struct Lane {
        std::deque<std::function<void()>> jobs;
        bool draining = false;  // a drainer is queued or running on the blocking pool
    };

    // Every thread of the core runs one loop, and counts itself out when the loop returns.
    void thread_main(void (RuntimeCore::*loop)()) {
        current_core = this;
        (this->*loop)();
        std::lock_guard lock(mu_);
        --live_;
        ended_cv_.notify_all();
    }

    std::vector<std::thread> take_threads_locked() {
        std::vector<std::thread> out;
        for (auto& t : workers_) out.push_back(std::move(t));
        workers_.clear();
        for (auto& [id, t] : blocking_) out.push_back(std::move(t));
        blocking_.clear();
        for (auto& t : finished_) out.push_back(std::move(t));
        finished_.clear();
        return out;
    }

    // Queues a blocking job, starting a thread for it unless an idle one is left over after the jobs
    // already queued (each of those will claim an idle thread). False when no thread can take it.
    bool enqueue_blocking_locked(std::function<void()> job) {
        reap_locked();
        if (blocking_idle_ <= blocking_queue_.size() && blocking_.size() < max_blocking_) {
            try {
                std::thread t([self = shared_from_this()] { self->thread_main(&RuntimeCore::blocking_loop); });
                ++live_;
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

    void drain_lane(Lane& lane) {
        std::unique_lock lock(mu_);
        while (!abandoned_ && !lane.jobs.empty()) {
            auto job = std::move(lane.jobs.front());
            lane.jobs.pop_front();
            lock.unlock();
            run_guarded(job);
            job = nullptr;
            lock.lock();
        }
        lane.draining = false;
    }

    void worker_loop() {
        std::unique_lock lock(mu_);
        while (true) {
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() || abandoned_) return;  // stopping and drained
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
            if (!blocking_queue_.empty() && !abandoned_) {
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

    static thread_local RuntimeCore* current_core;

    const unsigned max_blocking_;
    std::mutex mu_;
    std::condition_variable cv_, blocking_cv_, ended_cv_;
    std::deque<std::function<void()>> queue_, blocking_queue_;
    std::map<std::string, Lane, std::less<>> lanes_;  // never erased: a drainer holds its lane
    std::vector<std::thread> workers_;
    std::map<std::thread::id, std::thread> blocking_;
    std::vector<std::thread> finished_;
    unsigned live_ = 0;  // threads whose loop has not returned
    std::size_t blocking_idle_ = 0;
    bool stopping_ = false;
    bool abandoned_ = false;
};

thread_local RuntimeCore* RuntimeCore::current_core = nullptr;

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

bool Runtime::spawn_on_lane(std::string_view lane, std::function<void()> job) {
    return impl_->core->spawn_on_lane(lane, std::move(job));
}

void Runtime::shutdown() { impl_->core->shutdown(); }

bool Runtime::shutdown_within(std::chrono::milliseconds grace) { return impl_->core->shutdown_within(grace); }

}  // namespace weft
