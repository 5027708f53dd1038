// One window with its webview: GTK objects, the committed document and its bridge state.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "weft/acl.hpp"
#include "weft/window.hpp"

namespace weft {

class AppImpl;

// What the webview has committed: the permission check judges this, never a provisional address.
struct PageState {
    std::string address;
    std::optional<acl::PageAddress> parsed;  // set when the address parses
    bool local = false;                      // served by the asset scheme
    bool provisional = false;                // a load has started and not committed or failed
    std::uint64_t document = 0;              // counts commits
    std::string key;                         // the committed document's bridge key, once it registered
    std::uint64_t uri_check = 0;             // pending same-document address check
    std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners;  // event -> listener ids
};

class WindowImpl : public std::enable_shared_from_this<WindowImpl> {
public:
    WindowImpl(std::string label, std::weak_ptr<AppImpl> app) : label(std::move(label)), app(std::move(app)) {}

    const std::string label;
    const std::weak_ptr<AppImpl> app;
    std::atomic<bool> closed{false};

    // Main thread only from here on.
    GtkWindow* window = nullptr;
    GtkWidget* box = nullptr;        // the menu bar, when there is one, above the webview
    GtkWidget* offscreen = nullptr;  // holds the box while the window is hidden, so the page keeps rendering
    GtkAccelGroup* accel = nullptr;  // the menu bar's accelerators
    WebKitWebView* webview = nullptr;
    WebKitUserContentManager* content = nullptr;
    gulong message_handler = 0;
    PageState page;
    bool builtin_error_page = true;
    bool fullscreen = false;
    bool drag_drop = true;
    std::vector<std::function<void(const WindowEvent&)>> window_listeners;
    std::vector<std::function<void(const NavigationCompleted&)>> navigation_handlers;
    std::unique_ptr<Webview> adapter;
    int last_width = -1, last_height = -1, last_x = INT32_MIN, last_y = INT32_MIN;

    bool hidden() const { return offscreen != nullptr; }
    void notify(const WindowEvent& event);
    void complete_navigation(const NavigationCompleted& done);
};

namespace gtk {

// Builds the GTK window, its webview and bridge (main thread).
Result<std::shared_ptr<WindowImpl>> build_window(AppImpl& app, WindowSpec spec);

// Load tracking and navigation results (webview_state.cpp).
void track_page(WindowImpl& w);

// Bridge (bridge.cpp): content manager with the named-world handler and the page scripts.
WebKitUserContentManager* make_content_manager(AppImpl& app, const WindowSpec& spec);
void connect_bridge(WindowImpl& w);
void disconnect_bridge(WindowImpl& w);

// Events (events.cpp): delivers `event` to the windows whose documents listen for it; `delivered`
// runs once each of them has run its delivery (at once when none listens).
void deliver_event(AppImpl& app, const std::string& event, std::string payload_json,
                   const std::function<bool(const WindowImpl&)>& target, std::function<void()> delivered = {});
// Hands `deliver` to the main thread behind the events handed over before it; when the loop is not
// running it is dropped and `delivered` runs at once.
void post_event(std::function<void()> deliver, std::function<void()> delivered);

// Hidden windows keep their webview in an off-screen window (window_build.cpp).
void show_window(WindowImpl& w);
void hide_window(WindowImpl& w);

// The web error status of a failed load (web_error.cpp).
std::int32_t web_error_status(const GError* error, GTlsCertificateFlags tls_flags);

}  // namespace gtk
}  // namespace weft
