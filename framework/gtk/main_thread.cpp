// Posting to the main thread: at once there, else handed to its loop and waited for.
#include "main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "weft/app.hpp"

namespace weft::gtk {

namespace {

struct Waiter {
    std::function<void()> fn;
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;  // ran, or was given up
    bool ran = false;
};

struct MainState {
    std::mutex mu;
    std::atomic<std::thread::id> main_id{};  // read on every call; no lock
    bool running = false;
    std::list<std::shared_ptr<Waiter>> waiting;  // posted, not yet finished
};

MainState& state() {
    static MainState s;
    return s;
}

void finish(Waiter& w, bool ran) {
    std::lock_guard lock(w.mu);
    w.finished = true;
    w.ran = ran;
    w.cv.notify_all();
}

struct Posted {
    std::function<void()> fn;
};

gboolean run_posted(gpointer data) {
    auto* p = static_cast<Posted*>(data);
    p->fn();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<Posted*>(data); }

}  // namespace

void claim_main_thread() {
    state().main_id = std::this_thread::get_id();
}

void set_loop_running(bool running) {
    auto& s = state();
    std::list<std::shared_ptr<Waiter>> given_up;
    {
        std::lock_guard lock(s.mu);
        s.running = running;
        if (!running) given_up.swap(s.waiting);
    }
    for (auto& w : given_up) finish(*w, false);
}

bool loop_running() {
    auto& s = state();
    std::lock_guard lock(s.mu);
    return s.running;
}

bool post_to_main(std::function<void()> fn) {
    {
        auto& s = state();
        std::lock_guard lock(s.mu);
        if (!s.running) return false;
    }
    // Always through a source: g_main_context_invoke would run `fn` on the calling thread whenever
    // it can take the context, as it can while the loop is starting or has just returned.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_posted, new Posted{std::move(fn)}, free_posted);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
    return true;
}

}  // namespace weft::gtk

namespace weft {

bool on_main_thread() {
    const auto id = gtk::state().main_id.load(std::memory_order_relaxed);
    return id != std::thread::id() && id == std::this_thread::get_id();
}

Status run_on_main(const std::function<void()>& fn) {
    if (on_main_thread()) {
        fn();
        return {};
    }
    auto& s = gtk::state();
    auto w = std::make_shared<gtk::Waiter>();
    w->fn = fn;
    {
        std::lock_guard lock(s.mu);
        if (!s.running) return fail("the event loop is not running");
        s.waiting.push_back(w);
    }
    gtk::post_to_main([w] {
        auto& st = gtk::state();
        {
            std::lock_guard lock(st.mu);
            st.waiting.remove(w);
        }
        {
            std::lock_guard lock(w->mu);
            if (w->finished) return;  // given up when the loop ended
        }
        w->fn();
        gtk::finish(*w, true);
    });
    std::unique_lock lock(w->mu);
    w->cv.wait(lock, [&] { return w->finished; });
    if (!w->ran) return fail("the event loop is not running");
    return {};
}

}  // namespace weft
