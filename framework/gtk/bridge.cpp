// The command bridge. A call arrives as one string from the framework's private script world of the
// top frame: key, id, command (JSON text), arguments. It is dropped unless the key is the committed
// document's; then the permission check runs on the committed address before any argument is read,
// and the call goes to a built-in plugin or the application's handler. Exactly one answer goes back.
#include "bridge.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

#include "app_impl.hpp"
#include "json_read.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

constexpr std::size_t key_length = 32;
constexpr std::string_view plugin_prefix = "plugin:";

// Holds a pending reply; it is released on the main thread, where WebKit expects it.
struct PendingReply {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* js = nullptr;
    std::weak_ptr<WindowImpl> window;
    std::uint64_t document = 0;

    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c, std::weak_ptr<WindowImpl> w, std::uint64_t doc)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))), window(std::move(w)),
          document(doc) {}
    ~PendingReply() {
        auto* r = reply;
        auto* c = js;
        if (on_main_thread()) {
            release(r, c);
        } else {
            // Off the main thread after the loop ended nothing may touch WebKit: then it stays unreleased.
            post_to_main([r, c] { release(r, c); });
        }
    }
    static void release(WebKitScriptMessageReply* r, JSCContext* c) {
        webkit_script_message_reply_unref(r);
        g_object_unref(c);
    }
};

void send(const std::shared_ptr<PendingReply>& pending, bool ok, const std::string& json) {
    auto window = pending->window.lock();
    // A closed window or a document that has gone since the call: the answer has nowhere to go.
    if (!window || window->closed || window->page.document != pending->document) return;
    std::string text;
    text.reserve(json.size() + 1);
    text.push_back(ok ? 'o' : 'e');
    text.append(json);
    JSCValue* value = jsc_value_new_string(pending->js, text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
}

Resolver make_resolver(WindowImpl& w, WebKitScriptMessageReply* reply, JSCValue* message) {
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), w.weak_from_this(),
                                                  w.page.document);
    return Resolver([pending](bool ok, std::string json) mutable {
        if (on_main_thread()) {
            send(pending, ok, json);
            return;
        }
        post_to_main([pending, ok, json = std::move(json)] { send(pending, ok, json); });
    });
}

std::string json_text(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

void reply_now(WebKitScriptMessageReply* reply, JSCValue* message, bool ok, const std::string& json) {
    std::string text = (ok ? "o" : "e") + json;
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

void reject_now(WebKitScriptMessageReply* reply, JSCValue* message, std::string_view error) {
    reply_now(reply, message, false, json_text(Json(std::string(error))));
}

// Decodes the arguments: JSON text, or "B" and base64 for a raw-bytes payload.
Result<std::variant<Json, Bytes>> read_payload(std::string_view body, std::string_view name) {
    if (!body.empty() && body.front() == 'B') {
        std::string b64(body.substr(1));
        gsize len = 0;
        guchar* raw = g_base64_decode(b64.c_str(), &len);
        Bytes bytes(raw, raw + len);
        g_free(raw);
        return std::variant<Json, Bytes>(std::move(bytes));
    }
    auto args = read_json(body);
    if (!args) return fail("invalid args for command `" + std::string(name) + "`: the arguments are " + args.error());
    return std::variant<Json, Bytes>(std::move(*args));
}

void dispatch(AppImpl& app, WindowImpl& w, std::string name, std::string_view body, JSCValue* message,
              WebKitScriptMessageReply* reply) {
    const acl::Caller caller{w.label, w.label, w.page.local, w.page.parsed ? &*w.page.parsed : nullptr};
    auto granted = app.context.authority.check(name, caller);
    if (!granted) {
        reject_now(reply, message, granted.error());
        return;
    }
    auto payload = read_payload(body, name);
    if (!payload) {
        reject_now(reply, message, payload.error());
        return;
    }
    Resolver resolver = make_resolver(w, reply, message);
    Request request{std::move(name), std::move(*payload), WebviewWindow(w.shared_from_this()), w.page.address,
                    app.handle(), resolver};
    const std::string key = request.name;
    try {
        if (key.starts_with(plugin_prefix)) {
            serve_plugin(app, w, std::move(request));
        } else if (!app.handler || !app.handler(std::move(request))) {
            resolver.reject(not_found_text(key));
        }
    } catch (const std::exception& e) {
        resolver.reject(key + ": " + e.what());
    } catch (...) {
        resolver.reject(key + ": the command failed");
    }
}

// The command name, written as a JSON string; plain names skip the JSON reader.
std::optional<std::string> command_name(std::string_view json) {
    if (json.size() >= 2 && json.front() == '"' && json.back() == '"') {
        auto inner = json.substr(1, json.size() - 2);
        bool plain = true;
        for (unsigned char c : inner)
            if (c == '\\' || c == '"' || c < 0x20 || c >= 0x80) plain = false;
        if (plain) return std::string(inner);
    }
    auto parsed = Json::parse(json, nullptr, false);
    if (!parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<WindowImpl*>(data);
    auto app = w->app.lock();
    if (!app || w->closed || !jsc_value_is_string(message)) return TRUE;
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string_view text(raw ? raw : "", size);

    if (text.size() > key_length && text.front() == 'K') {
        // "K", the key, the document's own address: the committed document's bridge registers its key
        // once; later registrations are ignored.
        if (w->page.key.empty() && w->page.document > 0) {
            w->page.key = std::string(text.substr(1, key_length));
            document_registered(*w, text.substr(1 + key_length));
        }
        g_bytes_unref(bytes);
        return TRUE;
    }
    // key "\n" id "\n" command-json "\n" arguments
    const bool keyed = !w->page.key.empty() && text.size() > key_length && text[key_length] == '\n' &&
                       text.substr(0, key_length) == w->page.key;
    std::size_t id_end = keyed ? text.find('\n', key_length + 1) : std::string_view::npos;
    std::size_t cmd_end = id_end == std::string_view::npos ? id_end : text.find('\n', id_end + 1);
    if (cmd_end == std::string_view::npos) {
        g_bytes_unref(bytes);  // no key, a stale key or no frame: dropped
        return TRUE;
    }
    auto name = command_name(text.substr(id_end + 1, cmd_end - id_end - 1));
    if (!name) {
        reject_now(reply, message, "the command name is not a string");
    } else {
        dispatch(*app, *w, std::move(*name), text.substr(cmd_end + 1), message, reply);
    }
    g_bytes_unref(bytes);
    return TRUE;
}

std::string label_literal(const std::string& label) { return Json(label).dump(-1, ' ', false, Json::error_handler_t::replace); }

void add_script(WebKitUserContentManager* m, std::string_view source, const char* world) {
    std::string text(source);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m, script);
    webkit_user_script_unref(script);
}

}  // namespace

WebKitUserContentManager* make_content_manager(AppImpl& app, const WindowSpec& spec) {
    WebKitUserContentManager* m = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(m, bridge_handler, bridge_world);
    add_script(m, bridge_world_script(), bridge_world);
    std::string main_half(bridge_main_script());
    constexpr std::string_view token = "WEFT_WINDOW_LABEL";
    if (auto at = main_half.rfind(token); at != std::string::npos) main_half.replace(at, token.size(), label_literal(spec.label));
    add_script(m, main_half, nullptr);
    if (app.context.config.page_api)
        for (auto script : app.context.page_api_scripts) add_script(m, script, nullptr);
    for (const auto& script : spec.init_scripts) add_script(m, script, nullptr);
    return m;
}

void connect_bridge(WindowImpl& w) {
    std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
    w.message_handler = g_signal_connect(w.content, signal.c_str(), G_CALLBACK(on_message), &w);
}

void disconnect_bridge(WindowImpl& w) {
    if (w.content && w.message_handler) g_signal_handler_disconnect(w.content, w.message_handler);
    w.message_handler = 0;
}

}  // namespace weft::gtk
