// The application: builder, event loop, registered states, windows, events and the runtime.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/context.hpp"
#include "weft/result.hpp"
#include "weft/runtime.hpp"
#include "weft/window.hpp"

namespace weft {

struct Request;
class AppImpl;

// The application handle. Cheap to copy; every method is thread-safe.
class App {
public:
    App() = default;
    explicit App(std::shared_ptr<AppImpl> impl) : impl_(std::move(impl)) {}

    // Registers a state of type T; the first one registered stays (answers false when one was there).
    template <class T>
    bool manage(std::shared_ptr<T> state) {
        return manage_erased(typeid(T), std::move(state));
    }
    template <class T>
    std::shared_ptr<T> try_state() const {
        return std::static_pointer_cast<T>(state_erased(typeid(T)));
    }

    // Builds a window with its webview (posted to the main thread and waited for).
    Result<WebviewWindow> build_window(WindowSpec spec);
    std::optional<WebviewWindow> get_window(std::string_view label);
    std::vector<WebviewWindow> windows();

    // Run once the pages have taken an emitted event: every page subscribed to it has run its
    // delivery (or is gone). Runs on the main thread, or at once on the emitting thread when the
    // event goes to no page or cannot be sent (no event loop, headless). Keep it short.
    using Delivered = std::function<void()>;

    // Emits an event to every page subscribed to it.
    void emit(std::string_view event, const nlohmann::json& payload, Delivered delivered = {});
    // The same with the payload as ready JSON text, sent as written: no thread escapes it again
    // (for a large payload written off the main thread, or one whose key order is fixed). The text
    // must be one valid JSON value.
    void emit_json(std::string_view event, std::string payload_json, Delivered delivered = {});

    // Asks the event loop to end; run() then answers `code`.
    void exit(int code);

    Runtime& runtime();
    const Context& context() const;

    bool valid() const { return impl_ != nullptr; }
    const std::shared_ptr<AppImpl>& impl() const { return impl_; }

private:
    bool manage_erased(std::type_index type, std::shared_ptr<void> state);
    std::shared_ptr<void> state_erased(std::type_index type) const;
    std::shared_ptr<AppImpl> impl_;
};

// Takes a command request that passed the permission check; answers true when it handled the
// name (and will answer the request), false for "Command <name> not found".
using InvokeHandler = std::function<bool(Request&& request)>;
using SetupHook = std::function<Status(App& app)>;

class Builder {
public:
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(InvokeHandler handler);
    // Builds the application and runs the event loop on the calling (main) thread until it ends.
    // Answers the exit code, or the error that kept the application from building or running.
    // Work still running on the runtime shortly after the loop ends is not waited for: the process
    // then ends here with the exit code (standard streams flushed), as if main had returned it.
    Result<int> run(Context context);
    // For a process that runs more than one application (a test binary): when work still runs,
    // run() answers anyway and leaves that work what it uses, instead of ending the process.
    Builder& keep_process_at_exit();

private:
    SetupHook setup_;
    InvokeHandler handler_;
    bool keep_process_ = false;
};

// True on the main (event-loop) thread.
bool on_main_thread();

// Runs `fn` on the main thread: at once when called there, else posted and waited for.
// Fails when the event loop is not running.
Status run_on_main(const std::function<void()>& fn);

// Makes an App without windows or event loop, for tests that call a dispatcher directly.
App make_headless_app(Context context);

}  // namespace weft
