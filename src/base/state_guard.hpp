// One lock for a group's state. Taking it answers the data, or the group's busy word once a holder
// failed half-way (it left by an exception or marked a failed step), since the data may then be
// half-changed.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include <weft/result.hpp>

namespace tavro {

template <class Data>
class StateGuard {
public:
    // The data under the lock while this lives. Poisons the state when dropped by an exception or
    // after poison().
    class Held {
    public:
        Held(Held&& other) noexcept
            : guard_(std::exchange(other.guard_, nullptr)), lock_(std::move(other.lock_)),
              exceptions_(other.exceptions_), failed_(other.failed_) {}
        Held& operator=(Held&&) = delete;
        Held(const Held&) = delete;
        ~Held() {
            if (guard_ && (failed_ || std::uncaught_exceptions() > exceptions_)) guard_->poisoned_ = true;
        }

        Data& operator*() { return guard_->data_; }
        Data* operator->() { return &guard_->data_; }

        // A step that had to succeed did not: every later lock answers the busy word.
        void poison() { failed_ = true; }

    private:
        friend class StateGuard;
        explicit Held(StateGuard* guard)
            : guard_(guard), lock_(guard->mutex_), exceptions_(std::uncaught_exceptions()) {}
        StateGuard* guard_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
        bool failed_ = false;
    };

    explicit StateGuard(std::string busy_word, Data data = Data{})
        : busy_word_(std::move(busy_word)), data_(std::move(data)) {}
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

    // Waits for the lock; the busy word when the state is poisoned.
    weft::Result<Held> lock() {
        Held held(this);
        if (poisoned_) {
            held.guard_ = nullptr;  // leaving now changes nothing
            return weft::fail(busy_word_);
        }
        return held;
    }

    const std::string& busy_word() const { return busy_word_; }

private:
    std::mutex mutex_;
    bool poisoned_ = false;  // under mutex_
    std::string busy_word_;
    Data data_;
};

}  // namespace tavro
