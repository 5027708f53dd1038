// Windows with one webview each, and their webview operations.
//
// Threading: every method may be called from any thread. Called on the main (event-loop)
// thread it runs at once; called from another thread it is posted to the main thread and
// waited for. A handle outlives its window: operations on a closed window fail with
// "window not found".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace weft {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Size {
    double width = 0, height = 0;
};

// Address of an embedded asset page, e.g. app_url("splash.html").
std::string app_url(std::string_view path);

struct WindowSpec {
    std::string label;
    std::string url;  // remote address, or app_url(...) for an embedded page
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool center = false;
    bool resizable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    std::optional<Color> background;  // window and webview
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool drag_drop = true;  // framework handling of files dropped on the webview
    std::vector<std::string> init_scripts;  // top frame, document start, in order
};

struct WindowEvent {
    enum class Kind { Focused, Resized, Moved, CloseRequested, Destroyed };
    Kind kind;
    bool focused = false;  // for Focused
};

// What a finished navigation reports: the success flag and the web error status
// (numbering of the Windows webview runtime: 0 unknown, 13 host not resolved, 14 cancelled, ...).
struct NavigationCompleted {
    bool success = true;
    std::int32_t web_error_status = 0;
    std::string uri;
};

// The platform webview of a window, reached on the main thread through WebviewWindow::with_webview.
class Webview {
public:
    virtual ~Webview() = default;
    virtual void set_builtin_error_page(bool enabled) = 0;
    virtual void on_navigation_completed(std::function<void(const NavigationCompleted&)> handler) = 0;
    // Shows `html` as a new document at `address` (an address off every granted origin, e.g. "about:blank").
    virtual void navigate_to_string(const std::string& html, const std::string& address = "about:blank") = 0;
};

class WindowImpl;

class WebviewWindow {
public:
    WebviewWindow() = default;
    explicit WebviewWindow(std::shared_ptr<WindowImpl> impl) : impl_(std::move(impl)) {}

    const std::string& label() const;
    bool valid() const { return impl_ != nullptr; }

    Status show();
    Status hide();
    Status set_focus();
    Status close();
    Status set_size(Size inner);  // logical pixels
    Status center();
    Status set_fullscreen(bool on);
    Status maximize();
    Status unmaximize();
    Status minimize();
    Status set_decorations(bool on);
    Status set_always_on_top(bool on);
    Status set_title(const std::string& title);

    Result<bool> is_visible();
    Result<bool> is_focused();
    Result<bool> is_maximized();
    Result<bool> is_minimized();
    Result<bool> is_fullscreen();
    Result<bool> is_decorated();
    Result<bool> is_always_on_top();
    Result<Size> inner_size();
    Result<std::string> title();

    // Waits (up to `timeout_ms`) until the window is neither maximized nor full screen.
    void wait_restored(int timeout_ms);

    // The address of the document the webview has committed.
    Result<std::string> url();
    Status navigate(const std::string& url);
    Status clear_all_browsing_data();
    // Runs `fn` on the main thread with the platform webview.
    Status with_webview(std::function<void(Webview&)> fn);

    // Adds a listener of this window's events; it runs on the main thread.
    void on_window_event(std::function<void(const WindowEvent&)> listener);

    const std::shared_ptr<WindowImpl>& impl() const { return impl_; }

private:
    std::shared_ptr<WindowImpl> impl_;
};

}  // namespace weft
