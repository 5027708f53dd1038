// Events to pages: delivered only to documents that subscribed through "plugin:event|listen".
#include <webkit2/webkit2.h>

#include "app_impl.hpp"
#include "bridge.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

void deliver_event(AppImpl& app, const std::string& event, const std::string& payload_json,
                   const std::function<bool(const WindowImpl&)>& target) {
    const std::string name = Json(event).dump(-1, ' ', false, Json::error_handler_t::replace);
    for (auto& w : app.all_windows()) {
        if (w->closed || !w->webview || (target && !target(*w))) continue;
        auto it = w->page.listeners.find(event);
        if (it == w->page.listeners.end() || it->second.empty()) continue;
        std::string message = "{\"event\":" + name + ",\"ids\":[";
        bool first = true;
        for (auto id : it->second) {
            if (!first) message.push_back(',');
            first = false;
            message += std::to_string(id);
        }
        message += "],\"payload\":" + payload_json + "}";
        std::string script = "weftDeliver(" + Json(message).dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
        webkit_web_view_evaluate_javascript(w->webview, script.data(), gssize(script.size()), bridge_world, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

}  // namespace weft::gtk
