// Events to pages: delivered only to documents that subscribed through "plugin:event|listen".
//
// The payload travels as it was written: it is handed to the page as a string argument of the
// delivery function (no escaping into script text on this thread), and the page joins it to the
// small head naming the event and its listeners. An event counts as taken by a page once the
// page has run that function, which is when WebKit completes the call.
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "weft/json_text.hpp"

#include "app_impl.hpp"
#include "bridge.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

constexpr const char* deliver_body = "weftDeliver(h + p + '}');";

// One event on its way to several pages: the payload text is shared, `delivered` runs after the last.
struct InFlight {
    std::string payload;
    std::function<void()> delivered;
    std::atomic<int> left{0};

    void one_done() {
        if (left.fetch_sub(1) == 1 && delivered) delivered();
    }
};

// A GVariant string over the shared payload text without a copy; it keeps the event alive.
GVariant* payload_variant(const std::shared_ptr<InFlight>& event) {
    auto* keep = new std::shared_ptr<InFlight>(event);
    // Trusted: a JSON text is UTF-8 and holds no NUL, and c_str() ends it with one.
    return g_variant_new_from_data(G_VARIANT_TYPE_STRING, event->payload.c_str(), event->payload.size() + 1, TRUE,
                                   [](gpointer data) { delete static_cast<std::shared_ptr<InFlight>*>(data); }, keep);
}

void call_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<InFlight>> event(static_cast<std::shared_ptr<InFlight>*>(data));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error))
        g_object_unref(value);
    g_clear_error(&error);  // a page that went away has taken all it will
    (*event)->one_done();
}

// Events emitted off the main thread wait here for it, in order; one posted drain takes all that
// came meanwhile, so a busy main thread is not woken once per event.
struct Handoff {
    std::mutex mu;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> waiting;  // delivery, delivered
    bool posted = false;
};

Handoff& handoff() {
    static Handoff h;
    return h;
}

// All that waits, leaving the handoff empty and unposted.
std::vector<std::pair<std::function<void()>, std::function<void()>>> take_waiting() {
    std::vector<std::pair<std::function<void()>, std::function<void()>>> batch;
    std::lock_guard lock(handoff().mu);
    batch.swap(handoff().waiting);
    handoff().posted = false;
    return batch;
}

void drain_handoff() {
    for (auto& [deliver, delivered] : take_waiting()) deliver();
}

}  // namespace

void post_event(std::function<void()> deliver, std::function<void()> delivered) {
    auto& h = handoff();
    {
        std::lock_guard lock(h.mu);
        h.waiting.emplace_back(std::move(deliver), std::move(delivered));
        if (h.posted) return;
        h.posted = true;
    }
    if (post_to_main(drain_handoff)) return;
    // No loop to run them: what waits goes nowhere, and counts as taken.
    for (auto& [deliver, done] : take_waiting()) {
        if (done) done();
    }
}

void deliver_event(AppImpl& app, const std::string& event, std::string payload_json,
                   const std::function<bool(const WindowImpl&)>& target, std::function<void()> delivered) {
    // The same for every page: the event's name and the start of its listener list.
    std::string prefix = "{\"event\":";
    append_json_string(prefix, event);
    prefix += ",\"ids\":[";
    auto in_flight = std::make_shared<InFlight>();
    in_flight->payload = std::move(payload_json);
    in_flight->delivered = std::move(delivered);
    in_flight->left = 1;  // held until every page has its call
    for (auto& w : app.all_windows()) {
        if (w->closed || !w->webview || (target && !target(*w))) continue;
        auto it = w->page.listeners.find(event);
        if (it == w->page.listeners.end() || it->second.empty()) continue;
        std::string head = prefix;
        bool first = true;
        for (auto id : it->second) {
            if (!first) head.push_back(',');
            first = false;
            head += std::to_string(id);
        }
        head += "],\"payload\":";
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&args, "{sv}", "h", g_variant_new_string(head.c_str()));
        g_variant_builder_add(&args, "{sv}", "p", payload_variant(in_flight));
        ++in_flight->left;
        // Ours to release whether or not WebKit takes the floating reference (it copies the values).
        GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
        webkit_web_view_call_async_javascript_function(w->webview, deliver_body, -1, arguments, bridge_world, nullptr,
                                                       nullptr, call_done, new std::shared_ptr<InFlight>(in_flight));
        g_variant_unref(arguments);
    }
    in_flight->one_done();
}

}  // namespace weft::gtk
