// The event plugin: subscriptions of the calling document, and events emitted by pages.
#include "app_impl.hpp"
#include "plugins.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

// Checks byte by byte, so bytes outside ASCII fail as well as spaces and dots: `file:saved/2`
// passes, `file.saved` does not. An empty name is refused up front, since the loop alone would let
// it through.
bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Shared by the listen, unlisten, emit and emit_to branches, so a name that cannot be subscribed
// to cannot be emitted either. `command` only goes into the error text.
Result<std::string> event_arg(const Request& req, std::string_view command) {
    auto event = arg_string(req, "event");
    if (!event) return event;
    if (!valid_event_name(*event))
        return fail(invalid_args_text("event", command,
                                      "event names hold only letters, digits, `-`, `/`, `:` and `_`"));
    return event;
}

// An emit target: a label, or an object with a `label`.
Result<std::string> target_label(const Request& req) {
    // `"main"` and `{"label": "main"}` both give `main`. Other fields of the object are ignored,
    // and a label that is not a string is an error.
    auto target = arg_json(req, "target");
    if (!target) return fail(target.error());
    if (target->is_string()) return target->get<std::string>();
    if (target->is_object() && target->contains("label") && (*target)["label"].is_string())
        return (*target)["label"].get<std::string>();
    return fail(invalid_args_text("target", "emit_to", "expected a window label"));
}

// Gives the payload as JSON text on one line. A missing payload becomes the text `null`, the same
// as an explicit null. The `replace` handler matters because `dump` otherwise throws on a string
// that is not valid UTF-8.
std::string payload_text(const Request& req) {
    if (!std::holds_alternative<Json>(req.payload)) return "null";
    // A payload carried as the long argument is taken from there, before the object is searched.
    if (req.long_arg && req.long_arg->key == "payload") return req.long_arg->json().dump(-1, ' ', false, Json::error_handler_t::replace);
    const auto& p = std::get<Json>(req.payload);
    if (!p.is_object()) return "null";
    auto it = p.find("payload");
    return it == p.end() ? "null" : it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

void serve_event(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req) {
    if (command == "listen") {
        auto event = event_arg(req, command);
        if (!event) return req.resolver.reject(event.error());
        auto id = arg_u64(req, "handler");
        if (!id) return req.resolver.reject(id.error());
        // Resolves with the page's own handler id, which is the value `unlisten` expects as `id`.
        caller.page.listeners[*event].insert(*id);
        return req.resolver.resolve(*id);
    }
    if (command == "unlisten") {
        auto event = event_arg(req, command);
        if (!event) return req.resolver.reject(event.error());
        auto id = arg_u64(req, "id");
        if (!id) return req.resolver.reject(id.error());
        // `find` rather than `[]`, so that unlistening to an unknown event adds no empty entry;
        // the call still resolves with null.
        if (auto it = caller.page.listeners.find(*event); it != caller.page.listeners.end()) it->second.erase(*id);
        return req.resolver.resolve(nullptr);
    }
    if (command == "emit") {
        auto event = event_arg(req, command);
        if (!event) return req.resolver.reject(event.error());
        deliver_event(app, *event, payload_text(req), nullptr);
        return req.resolver.resolve(nullptr);
    }
    if (command == "emit_to") {
        auto label = target_label(req);
        if (!label) return req.resolver.reject(label.error());
        auto event = event_arg(req, command);
        if (!event) return req.resolver.reject(event.error());
        // The predicate refers to the local `label`, so it is valid only while this call runs. The
        // call resolves with null even if no window has that label.
        deliver_event(app, *event, payload_text(req), [&](const WindowImpl& w) { return w.label == *label; });
        return req.resolver.resolve(nullptr);
    }
    req.resolver.reject(not_found_text(req.name));
}

}  // namespace weft::gtk
