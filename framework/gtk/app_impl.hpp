// The application behind App handles: context, states, runtime, windows and the event loop.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "weft/app.hpp"

typedef struct _GMainLoop GMainLoop;
typedef struct _WebKitWebContext WebKitWebContext;

namespace weft {

class AppImpl : public std::enable_shared_from_this<AppImpl> {
public:
    AppImpl(Context context, bool headless);
    ~AppImpl();

    Context context;
    Runtime runtime;
    InvokeHandler handler;
    const bool headless;

    bool manage(std::type_index type, std::shared_ptr<void> state);
    std::shared_ptr<void> state(std::type_index type) const;

    // Window table; read from any thread, changed on the main thread.
    void add_window(const std::shared_ptr<WindowImpl>& window);
    void remove_window(const WindowImpl* window);  // ends the loop when the last one goes
    std::shared_ptr<WindowImpl> find_window(std::string_view label) const;
    std::vector<std::shared_ptr<WindowImpl>> all_windows() const;

    // Main thread only.
    WebKitWebContext* web_context = nullptr;
    GMainLoop* loop = nullptr;
    std::optional<int> exit_code;
    void quit(int code);

    // After the loop: stops the runtime, waiting briefly for the work in hand. False when some
    // still runs; the process must then end without running its static destructors, which that
    // work may still use.
    bool stop_runtime_for_exit();

    App handle() { return App(shared_from_this()); }

private:
    mutable std::mutex mu_;
    std::map<std::type_index, std::shared_ptr<void>> states_;
    std::vector<std::shared_ptr<WindowImpl>> windows_;
};

}  // namespace weft
