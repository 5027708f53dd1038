// App handles: states, windows, events, exit; and the headless application for dispatcher tests.
#include <glib.h>

#include <chrono>

#include "app_impl.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft {

namespace {
// Backs the App handles with one shared object whose states and window table are guarded by a
// single mutex. Work on windows moves to the main thread: building a window hands back its result,
// while events and exit requests from other threads are posted. Quitting records an exit code and
// then stops the loop. A headless application refuses windows and completes events without
// delivering them.
constexpr const char* headless_text = "no windows in a headless application";
// How long the end of the loop waits for running work before leaving it to end with the process.
constexpr auto exit_grace = std::chrono::milliseconds(200);
}

AppImpl::AppImpl(Context ctx, bool headless_app) : context(std::move(ctx)), headless(headless_app) {}

// The body runs before the members are destroyed, so the runtime shuts down while the states and
// the window table still exist.
AppImpl::~AppImpl() {
    runtime.shutdown();
}

bool AppImpl::manage(std::type_index type, std::shared_ptr<void> state) {
    std::lock_guard lock(mu_);
    return states_.emplace(type, std::move(state)).second;  // the first one registered stays
}

// The caller gets its own share of the state, which stays valid after the lock is released.
std::shared_ptr<void> AppImpl::state(std::type_index type) const {
    std::lock_guard lock(mu_);
    auto it = states_.find(type);
    return it == states_.end() ? nullptr : it->second;
}

void AppImpl::add_window(const std::shared_ptr<WindowImpl>& window) {
    std::lock_guard lock(mu_);
    windows_.push_back(window);
}

void AppImpl::remove_window(const WindowImpl* window) {
    bool last = false;
    {
        std::lock_guard lock(mu_);
        std::erase_if(windows_, [&](const auto& w) { return w.get() == window; });
        last = windows_.empty();
    }
    // Called after the lock is released, so the mutex is not held while the loop is told to stop.
    if (last) quit(0);
}

std::shared_ptr<WindowImpl> AppImpl::find_window(std::string_view label) const {
    std::lock_guard lock(mu_);
    for (const auto& w : windows_)
        if (w->label == label) return w;
    return nullptr;
}

// Returns a copy, so callers can walk the windows without the lock while the table changes.
std::vector<std::shared_ptr<WindowImpl>> AppImpl::all_windows() const {
    std::lock_guard lock(mu_);
    return windows_;
}

bool AppImpl::stop_runtime_for_exit() { return runtime.shutdown_within(exit_grace); }

void AppImpl::quit(int code) {
    // The first code stays: after quit(3), the quit(0) from the last window's removal still leaves
    // 3.
    if (!exit_code) exit_code = code;
    if (loop) g_main_loop_quit(loop);
}

bool App::manage_erased(std::type_index type, std::shared_ptr<void> state) {
    return impl_ && impl_->manage(type, std::move(state));
}

std::shared_ptr<void> App::state_erased(std::type_index type) const { return impl_ ? impl_->state(type) : nullptr; }

Result<WebviewWindow> App::build_window(WindowSpec spec) {
    if (!impl_) return fail("no application");
    if (impl_->headless) return fail(headless_text);
    if (impl_->find_window(spec.label)) return fail("a window labelled `" + spec.label + "` already exists");
    // Holds a failure until the closure replaces it, so a closure that did not run reads as an
    // error.
    Result<std::shared_ptr<WindowImpl>> built = fail("the event loop is not running");
    // `built` and `spec` are captured by reference, so the closure must not run after this method
    // has returned.
    auto posted = run_on_main([&] { built = gtk::build_window(*impl_, std::move(spec)); });
    if (!posted) return fail(posted.error());
    if (!built) return fail(built.error());
    return WebviewWindow(*built);
}

std::optional<WebviewWindow> App::get_window(std::string_view label) {
    if (!impl_) return std::nullopt;
    auto w = impl_->find_window(label);
    if (!w) return std::nullopt;
    return WebviewWindow(w);
}

std::vector<WebviewWindow> App::windows() {
    std::vector<WebviewWindow> out;
    if (!impl_) return out;
    for (auto& w : impl_->all_windows()) out.emplace_back(w);
    return out;
}

void App::emit(std::string_view event, const nlohmann::json& payload, Delivered delivered) {
    if (!impl_ || impl_->headless) {
        // The callback runs here too, so a sender that waits for it goes on without a page.
        if (delivered) delivered();
        return;
    }
    // Invalid UTF-8 in the payload is replaced; the default handler would throw instead.
    emit_json(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(delivered));
}

void App::emit_json(std::string_view event, std::string text, Delivered delivered) {
    if (!impl_ || impl_->headless) {
        if (delivered) delivered();
        return;
    }
    if (on_main_thread()) return gtk::deliver_event(*impl_, std::string(event), std::move(text), nullptr, std::move(delivered));
    // Events never wait for the loop.
    auto shared = std::make_shared<Delivered>(std::move(delivered));
    // Both closures share one callback: the first moves it into the delivery, the second calls it
    // without delivering. Holding `impl` keeps the application alive until the closure is gone.
    gtk::post_event(
        [impl = impl_, name = std::string(event), text = std::move(text), shared]() mutable {
            gtk::deliver_event(*impl, name, std::move(text), nullptr, std::move(*shared));
        },
        [shared] {
            if (*shared) (*shared)();
        });
}

void App::exit(int code) {
    if (!impl_ || impl_->headless) return;
    auto impl = impl_;
    if (on_main_thread())
        impl->quit(code);
    else
        gtk::post_to_main([impl, code] { impl->quit(code); });
}

// Unlike the methods above, this and context() need a handle with an application behind it, as
// neither tests for an empty one.
Runtime& App::runtime() { return impl_->runtime; }

const Context& App::context() const { return impl_->context; }

App make_headless_app(Context context) { return App(std::make_shared<AppImpl>(std::move(context), true)); }

}  // namespace weft
