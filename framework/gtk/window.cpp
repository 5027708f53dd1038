// WebviewWindow: every operation runs on the main thread (at once there, else posted and waited for).
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app_impl.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft {

namespace {

constexpr const char* not_found = "window not found";

// Runs `fn` on the main thread and brings its result back to the caller. A missing or closed
// window and a failed post all come back as errors, so callers need no checks of their own.
template <class T>
Result<T> query(const std::shared_ptr<WindowImpl>& impl, const std::function<Result<T>(WindowImpl&)>& fn) {
    if (!impl || impl->closed) return fail(not_found);
    // Stays the answer if the window has gone by the time the main thread gets to the call.
    Result<T> out = fail(not_found);
    // Capturing locals by reference relies on run_on_main returning only after the function has
    // run.
    auto posted = run_on_main([&] {
        // Checked again because the window may be destroyed between the first check and this turn
        // of the main loop.
        if (!impl->closed && impl->window) out = fn(*impl);
    });
    if (!posted) return fail(posted.error());
    return out;
}

// The form of query for operations without a result. Success means that `fn` ran, not that the
// window manager has carried out the request.
Status act(const std::shared_ptr<WindowImpl>& impl, const std::function<void(WindowImpl&)>& fn) {
    auto done = query<bool>(impl, [&](WindowImpl& w) -> Result<bool> {
        fn(w);
        return true;
    });
    if (!done) return fail(done.error());
    return {};
}

// A window that is not realized has no GdkWindow yet and reports no state flags.
GdkWindowState gdk_state(WindowImpl& w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
    return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// Width and height are without decorations. In a work area of 1920x1040 at 0,0, an 800x600 window
// with a 37 pixel title bar goes to x = (1920 - 800) / 2 = 560 and y = (1040 - 600 - 37) / 2 =
// 201.
void center_on_monitor(WindowImpl& w, int width, int height) {
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
    GdkMonitor* monitor = g ? gdk_display_get_monitor_at_window(display, g) : nullptr;
    // A display may name no primary monitor, so the first one is the last resort; without any
    // monitor the window stays where it is.
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // Decorations can be measured only on a window that is showing; otherwise they count as 0.
    int extra_w = 0, extra_h = 0;
    if (g && gtk_widget_get_visible(GTK_WIDGET(w.window))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(g, &frame);
        int cur_w = 0, cur_h = 0;
        gtk_window_get_size(w.window, &cur_w, &cur_h);
        extra_w = std::max(0, frame.width - cur_w);
        extra_h = std::max(0, frame.height - cur_h);
    }
    // The origin of the work area is added because it is not 0,0 on a second monitor or beside a
    // panel.
    gtk_window_move(w.window, area.x + (area.width - width - extra_w) / 2, area.y + (area.height - height - extra_h) / 2);
}

}  // namespace

const std::string& WebviewWindow::label() const {
    // Gives an empty handle something that outlives the call to return a reference to.
    static const std::string none;
    return impl_ ? impl_->label : none;
}

Status WebviewWindow::show() { return act(impl_, [](WindowImpl& w) { gtk::show_window(w); }); }
Status WebviewWindow::hide() { return act(impl_, [](WindowImpl& w) { gtk::hide_window(w); }); }

Status WebviewWindow::set_focus() {
    return act(impl_, [](WindowImpl& w) {
        if (w.hidden()) gtk::show_window(w);  // presenting maps the window: its webview comes back first
        gtk_window_present_with_time(w.window, GDK_CURRENT_TIME);
        if (w.webview) gtk_widget_grab_focus(GTK_WIDGET(w.webview));
    });
}

// Destroys at once, without a delete-event: listeners get Destroyed but no CloseRequested.
// on_destroy has run by the time this returns.
Status WebviewWindow::close() { return act(impl_, [](WindowImpl& w) { gtk_widget_destroy(GTK_WIDGET(w.window)); }); }

Status WebviewWindow::set_size(Size inner) {
    return act(impl_, [inner](WindowImpl& w) {
        // Rounded to the nearest whole pixel, halves away from zero: 799.5 becomes 800.
        const int width = int(std::lround(inner.width)), height = int(std::lround(inner.height));
        // GTK sizes a non-resizable window from what its content requests, so the resize below
        // would not be enough alone.
        if (!gtk_window_get_resizable(w.window)) gtk_widget_set_size_request(GTK_WIDGET(w.webview), width, height);
        gtk_window_resize(w.window, width, height);
        // A hidden window's page lives in the offscreen window, which has to follow for the page
        // to be laid out at the new size.
        if (w.offscreen) gtk_widget_set_size_request(w.offscreen, width, height);
    });
}

Status WebviewWindow::center() {
    return act(impl_, [](WindowImpl& w) {
        int width = 0, height = 0;
        gtk_window_get_size(w.window, &width, &height);
        center_on_monitor(w, width, height);
    });
}

Status WebviewWindow::set_fullscreen(bool on) {
    return act(impl_, [on](WindowImpl& w) {
        if (on)
            gtk_window_fullscreen(w.window);
        else
            gtk_window_unfullscreen(w.window);
    });
}

Status WebviewWindow::maximize() { return act(impl_, [](WindowImpl& w) { gtk_window_maximize(w.window); }); }
Status WebviewWindow::unmaximize() { return act(impl_, [](WindowImpl& w) { gtk_window_unmaximize(w.window); }); }
Status WebviewWindow::minimize() { return act(impl_, [](WindowImpl& w) { gtk_window_iconify(w.window); }); }

Status WebviewWindow::set_decorations(bool on) {
    return act(impl_, [on](WindowImpl& w) { gtk_window_set_decorated(w.window, on); });
}

Status WebviewWindow::set_always_on_top(bool on) {
    return act(impl_, [on](WindowImpl& w) {
        // Above and below exclude each other, so an earlier request to stay below is withdrawn
        // first.
        if (on) gtk_window_set_keep_below(w.window, FALSE);
        gtk_window_set_keep_above(w.window, on);
        // Remembers the request for is_always_on_top, since a window manager need not report the
        // state. Off stores a null pointer, which reads back the same as no entry.
        g_object_set_data(G_OBJECT(w.window), "weft-above", GINT_TO_POINTER(on ? 1 : 0));
    });
}

Status WebviewWindow::set_title(const std::string& title) {
    return act(impl_, [title](WindowImpl& w) { gtk_window_set_title(w.window, title.c_str()); });
}

Result<bool> WebviewWindow::is_visible() {
    // A minimized window still counts as visible here.
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> { return bool(gtk_widget_get_visible(GTK_WIDGET(w.window))); });
}
Result<bool> WebviewWindow::is_focused() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> { return bool(gtk_window_has_toplevel_focus(w.window)); });
}
Result<bool> WebviewWindow::is_maximized() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> { return bool(gtk_window_is_maximized(w.window)); });
}
Result<bool> WebviewWindow::is_minimized() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> { return (gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}
Result<bool> WebviewWindow::is_fullscreen() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> {
        // The flag is kept by on_window_state from the state events; the GDK state is asked as
        // well, and either is enough.
        return w.fullscreen || (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
}
Result<bool> WebviewWindow::is_decorated() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> { return bool(gtk_window_get_decorated(w.window)); });
}
Result<bool> WebviewWindow::is_always_on_top() {
    return query<bool>(impl_, [](WindowImpl& w) -> Result<bool> {
        return g_object_get_data(G_OBJECT(w.window), "weft-above") != nullptr ||
               (gdk_state(w) & GDK_WINDOW_STATE_ABOVE) != 0;
    });
}
Result<Size> WebviewWindow::inner_size() {
    return query<Size>(impl_, [](WindowImpl& w) -> Result<Size> {
        int width = 0, height = 0;
        gtk_window_get_size(w.window, &width, &height);
        return Size{double(width), double(height)};
    });
}
Result<std::string> WebviewWindow::title() {
    return query<std::string>(impl_, [](WindowImpl& w) -> Result<std::string> {
        const char* t = gtk_window_get_title(w.window);
        return std::string(t ? t : "");
    });
}

// Polls every 20 ms until the window is neither maximized nor fullscreen, because the window
// manager applies such changes some time after the request. Reaching the timeout is not reported,
// so a caller that must know has to query the state afterwards.
void WebviewWindow::wait_restored(int timeout_ms) {
    if (on_main_thread()) return;  // the main thread cannot wait for its own loop
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        auto max = is_maximized();
        auto full = is_fullscreen();
        // A failed query also ends the wait: the window is gone and will not change any more.
        if (!max || !full || (!*max && !*full)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Result<std::string> WebviewWindow::url() {
    // The committed document's address, not the webview's current one, which may already belong to
    // a load in progress.
    return query<std::string>(impl_, [](WindowImpl& w) -> Result<std::string> { return w.page.address; });
}

Status WebviewWindow::navigate(const std::string& url) {
    // Only starts the load; its outcome reaches the navigation handlers later.
    return act(impl_, [url](WindowImpl& w) { webkit_web_view_load_uri(w.webview, url.c_str()); });
}

Status WebviewWindow::clear_all_browsing_data() {
    struct Wait {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
        std::string error;
    };
    // Shared with the callback, because after a timeout this function returns while the clearing
    // may still finish and write its result.
    auto wait = std::make_shared<Wait>();
    auto started = act(impl_, [wait](WindowImpl& w) {
        WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(w.webview);
        // A C callback takes a plain pointer, so a heap copy of the shared pointer carries the
        // reference; the callback deletes it.
        auto* held = new std::shared_ptr<Wait>(wait);
        // A time span of 0 clears data of whatever age.
        webkit_website_data_manager_clear(
            data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer user) {
                auto* held = static_cast<std::shared_ptr<Wait>*>(user);
                GError* error = nullptr;
                bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
                {
                    std::lock_guard lock((*held)->mu);
                    (*held)->done = true;
                    (*held)->ok = ok;
                    if (error) (*held)->error = error->message;
                }
                (*held)->cv.notify_all();
                if (error) g_error_free(error);
                delete held;
            },
            held);
    });
    if (!started) return started;
    if (on_main_thread()) {
        // Called from the loop's own thread: run the loop until the clearing has finished.
        while (true) {
            {
                // The lock is released before the loop runs, because the callback runs inside that
                // iteration and takes the same mutex.
                std::lock_guard lock(wait->mu);
                if (wait->done) break;
            }
            // Sleeps until there is something to dispatch. Other events are handled here too, so
            // listeners and even a window's destruction can run during this call.
            g_main_context_iteration(nullptr, TRUE);
        }
    } else {
        std::unique_lock lock(wait->mu);
        // The predicate covers a clearing that finished before the wait began, as well as spurious
        // wake-ups.
        if (!wait->cv.wait_for(lock, std::chrono::seconds(30), [&] { return wait->done; }))
            return fail("clearing browsing data did not finish");
    }
    std::lock_guard lock(wait->mu);
    if (!wait->ok) return fail("clearing browsing data failed: " + wait->error);
    return {};
}

Status WebviewWindow::with_webview(std::function<void(Webview&)> fn) {
    // `fn` may be captured by reference because act waits for it. Without an adapter it is not
    // called, yet the result is success.
    return act(impl_, [&fn](WindowImpl& w) {
        if (w.adapter) fn(*w.adapter);
    });
}

void WebviewWindow::on_window_event(std::function<void(const WindowEvent&)> listener) {
    (void)act(impl_, [&listener](WindowImpl& w) { w.window_listeners.push_back(std::move(listener)); });
}

}  // namespace weft
