// The Webview interface over a window's WebKitWebView (main thread).
#include "webview_adapter.hpp"

namespace weft::gtk {

namespace {

// Holds no state of its own: each call reads or changes the WindowImpl that build_window made it
// for.
class GtkWebview final : public Webview {
public:
    explicit GtkWebview(WindowImpl& w) : w_(w) {}
    // Read by on_load_failed at the next failure; false keeps WebKit from showing its page.
    void set_builtin_error_page(bool enabled) override { w_.builtin_error_page = enabled; }
    void on_navigation_completed(std::function<void(const NavigationCompleted&)> handler) override {
        w_.navigation_handlers.push_back(std::move(handler));
    }
    void navigate_to_string(const std::string& html, const std::string& address) override {
        if (w_.closed || !w_.webview) return;
        // The address serves as both the page's address and the base for its relative links.
        webkit_web_view_load_alternate_html(w_.webview, html.c_str(), address.c_str(), address.c_str());
    }

private:
    WindowImpl& w_;
};

}  // namespace

std::unique_ptr<Webview> make_webview_adapter(WindowImpl& w) { return std::make_unique<GtkWebview>(w); }

}  // namespace weft::gtk
