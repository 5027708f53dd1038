// The command bridge. A message arrives as one string from the framework's private script world of
// the top frame: the key, then the calls its page made in one turn, separated by RS (0x1e), each of
// them id, command (JSON text) and arguments on lines of their own; a message with nothing after
// the key is the document's poll (bridge_answers.cpp). It is dropped unless the key is the committed
// document's; then for each call the permission check runs on the committed address before any
// argument is read, and the call goes to a built-in plugin or the application's handler. Exactly
// one answer goes back for each call.
#include "bridge.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

#include "app_impl.hpp"
#include "bridge_answers.hpp"
#include "json_read.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

constexpr std::size_t key_length = 32;
constexpr std::string_view plugin_prefix = "plugin:";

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

// One call of a message. A call refused before any code of the application runs is answered in
// the message's reply.
void dispatch(AppImpl& app, WindowImpl& w, const std::shared_ptr<Batch>& batch, std::string_view id,
              std::string name, std::string_view body) {
    const acl::Caller caller{w.label, w.label, w.page.local, w.page.parsed ? &*w.page.parsed : nullptr};
    auto granted = app.context.authority.check(name, caller);
    if (!granted) return answer_now(*batch, id, granted.error());
    auto payload = read_payload(body, name);
    if (!payload) return answer_now(*batch, id, payload.error());
    count_call(w);
    Resolver resolver = call_resolver(w, batch, id);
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

// A call's id: the page's number for it, 1 to 15 digits (it is written into the answer as is).
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 15) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// The calls of one message, in the order the page made them.
void dispatch_all(AppImpl& app, WindowImpl& w, std::string_view calls, const std::shared_ptr<Batch>& batch) {
    while (!calls.empty() && !w.closed) {
        const std::size_t end = calls.find('\x1e');
        std::string_view one = calls.substr(0, end);
        calls = end == std::string_view::npos ? std::string_view() : calls.substr(end + 1);
        const std::size_t id_end = one.find('\n');
        const std::size_t cmd_end = id_end == std::string_view::npos ? id_end : one.find('\n', id_end + 1);
        if (cmd_end == std::string_view::npos || !valid_id(one.substr(0, id_end))) continue;  // nothing to answer
        const std::string_view id = one.substr(0, id_end);
        auto name = command_name(one.substr(id_end + 1, cmd_end - id_end - 1));
        if (!name) {
            answer_now(*batch, id, "the command name is not a string");
            continue;
        }
        dispatch(app, w, batch, id, std::move(*name), one.substr(cmd_end + 1));
    }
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
    // key "\n" calls
    const bool keyed = !w->page.key.empty() && text.size() > key_length && text[key_length] == '\n' &&
                       text.substr(0, key_length) == w->page.key;
    if (!keyed) {
        g_bytes_unref(bytes);  // no key, a stale key or no frame: dropped
        return TRUE;
    }
    auto answer_to = std::make_unique<Reply>(reply, jsc_value_get_context(message));
    const std::string_view calls = text.substr(key_length + 1);
    if (calls.empty()) {
        poll(*w, std::move(answer_to));
    } else {
        auto batch = std::make_shared<Batch>();
        auto keep = w->shared_from_this();  // an arm may close the window
        dispatch_all(*app, *w, calls, batch);
        batch->open = false;
        if (!w->closed) answer_to->give(reply_text(*w, *batch));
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
