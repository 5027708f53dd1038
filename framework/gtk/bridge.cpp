// The command bridge. A message arrives as one string from the framework's private script world of
// the top frame: the key, then the calls its page made in one turn, separated by RS (0x1e), each of
// them id, command (JSON text) and arguments on lines of their own; a message with nothing after
// the key is the document's poll (bridge_answers.cpp). A call with a long string argument comes as
// a message of its own: "L", id, command, the other arguments and the long one's key on lines of
// their own, then the long string's text to the end, which the command reads where it lies; or as
// an array of two strings, that message to the key's line and the long string's text.
// A message is dropped unless the key is the committed document's; then for each call the
// permission check runs on the committed address before any argument is read, and the call goes to
// a built-in plugin or the application's handler. Every call with an id gets exactly one answer.
#include "bridge.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "app_impl.hpp"
#include "bridge_answers.hpp"
#include "bridge_text.hpp"
#include "json_read.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

constexpr std::size_t key_length = 32;
constexpr std::string_view plugin_prefix = "plugin:";

// No command the shell knows has a longer name: a longer one is refused before it is copied.
constexpr std::size_t max_command_bytes = 256;
// The longest JSON text such a name can have: every byte escaped as \u00XX, and the quotes.
constexpr std::size_t max_command_text = max_command_bytes * 6 + 2;
constexpr std::string_view name_too_long = "the command name is longer than 256 bytes";
constexpr std::string_view name_not_string = "the command name is not a string";

// The largest id a page's number keeps exactly (2^53 - 1).
constexpr std::uint64_t max_id = (std::uint64_t(1) << 53) - 1;

// The arguments as they came: JSON text (or "B" and base64 for a raw-bytes payload), or nothing
// when the call has no argument line.
using Body = std::optional<std::string_view>;

// Decodes the arguments: JSON text, or "B" and base64 for a raw-bytes payload.
Result<std::variant<Json, Bytes>> read_payload(Body given, std::string_view name) {
    if (!given) return fail("invalid args for command `" + std::string(name) + "`: the arguments are missing");
    const std::string_view body = *given;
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
              std::string name, Body body, std::shared_ptr<const LongArg> long_arg = nullptr) {
    const acl::Caller caller{w.label, w.label, w.page.local, w.page.parsed ? &*w.page.parsed : nullptr};
    auto granted = app.context.authority.check(name, caller);
    if (!granted) return answer_now(*batch, id, granted.error());
    auto payload = read_payload(body, name);
    if (!payload) return answer_now(*batch, id, payload.error());
    count_call(w);
    Resolver resolver = call_resolver(w, batch, id);
    Request request{std::move(name), std::move(*payload), WebviewWindow(w.shared_from_this()), w.page.address,
                    app.handle(), resolver, std::move(long_arg)};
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

// A string written as JSON text (a command name, a long argument's key), or why it is refused.
// Plain texts skip the JSON reader; a text longer than `max_text` is refused unread.
Result<std::string> json_string(std::string_view json, std::size_t max_text, std::string_view too_long) {
    if (json.size() > max_text) return fail(std::string(too_long));
    if (json.size() >= 2 && json.front() == '"' && json.back() == '"') {
        auto inner = json.substr(1, json.size() - 2);
        bool plain = true;
        for (unsigned char c : inner)
            if (c == '\\' || c == '"' || c < 0x20 || c >= 0x80) plain = false;
        if (plain) return std::string(inner);
    }
    auto parsed = Json::parse(json, nullptr, false);
    if (!parsed.is_string()) return fail(std::string(name_not_string));
    return parsed.get<std::string>();
}

Result<std::string> command_name(std::string_view json) {
    auto name = json_string(json, max_command_text, name_too_long);
    if (name && name->size() > max_command_bytes) return fail(std::string(name_too_long));
    return name;
}

// A call's id: the page's number for it, in digits (leading zeros allowed), written back in its
// shortest form; nothing when it is no such number, as then no call of the page has it.
std::optional<std::string> call_id(std::string_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    std::uint64_t id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + std::uint64_t(c - '0');
        if (id > max_id) return std::nullopt;
    }
    return std::to_string(id);
}

// Splits off the text up to the next newline; nothing when there is none.
std::optional<std::string_view> line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    auto head = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return head;
}

// The calls of one message, in the order the page made them.
void dispatch_all(AppImpl& app, WindowImpl& w, std::string_view calls, const std::shared_ptr<Batch>& batch) {
    while (!calls.empty() && !w.closed) {
        const std::size_t end = calls.find('\x1e');
        std::string_view one = calls.substr(0, end);
        calls = end == std::string_view::npos ? std::string_view() : calls.substr(end + 1);
        const std::size_t id_end = one.find('\n');
        const auto id = call_id(one.substr(0, id_end));
        if (!id) continue;  // no call of the page has it: nothing to answer
        std::string_view rest = id_end == std::string_view::npos ? std::string_view() : one.substr(id_end + 1);
        if (id_end == std::string_view::npos) {
            answer_now(*batch, *id, name_not_string);
            continue;
        }
        const auto name_text = line(rest);
        auto name = command_name(name_text ? *name_text : rest);
        if (!name) {
            answer_now(*batch, *id, name.error());
            continue;
        }
        dispatch(app, w, batch, *id, std::move(*name), name_text ? Body(rest) : Body());
    }
}

// The one call of a message with a long string argument (after its "L"); `hold` keeps the message.
// The long text ends the message, or is `apart` when it came as a string of its own.
void dispatch_long(AppImpl& app, WindowImpl& w, std::string_view call, const std::shared_ptr<Batch>& batch,
                   const std::shared_ptr<const void>& hold, const MessageText* apart) {
    const auto id_text = line(call);
    const auto id = call_id(id_text ? *id_text : call);
    if (!id) return;
    const auto name_text = line(call);
    if (!id_text || !name_text) return answer_now(*batch, *id, name_not_string);
    auto name = command_name(*name_text);
    if (!name) return answer_now(*batch, *id, name.error());
    const auto others = line(call);
    const auto key_text = others ? line(call) : std::nullopt;
    if (!key_text) return dispatch(app, w, batch, *id, std::move(*name), Body());
    auto key = json_string(*key_text, max_command_text, "the long argument's key is too long");
    if (!key) return answer_now(*batch, *id, "invalid args for command `" + *name + "`: " + key.error());
    auto long_arg = std::make_shared<LongArg>();
    long_arg->key = std::move(*key);
    if (apart && !call.empty()) return answer_now(*batch, *id, "invalid args for command `" + *name + "`: the arguments are not JSON");
    long_arg->value = apart ? LongText{apart->text, apart->hold} : LongText{call, hold};
    dispatch(app, w, batch, *id, std::move(*name), *others, std::move(long_arg));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<WindowImpl*>(data);
    auto app = w->app.lock();
    if (!app || w->closed) return TRUE;
    // A call whose long text came apart from its head: [head, text].
    MessageText message_text_, apart;
    bool split = false;
    if (jsc_value_is_array(message)) {
        JSCValue* head = jsc_value_object_get_property_at_index(message, 0);
        JSCValue* tail = jsc_value_object_get_property_at_index(message, 1);
        split = message_text(head, message_text_) && message_text(tail, apart);
        g_object_unref(head);
        g_object_unref(tail);
        if (!split) return TRUE;
    } else if (!message_text(message, message_text_)) {
        return TRUE;
    }
    const std::string_view text = message_text_.text;
    // A long argument's text stays in the message, which lives as long as a command keeps it.
    const std::shared_ptr<const void>& hold = message_text_.hold;

    if (!split && text.size() > key_length && text.front() == 'K') {
        // "K", the key, the document's own address: the committed document's bridge registers its key
        // once; later registrations are ignored.
        if (w->page.key.empty() && w->page.document > 0) {
            w->page.key = std::string(text.substr(1, key_length));
            document_registered(*w, text.substr(1 + key_length));
        }
        return TRUE;
    }
    // key "\n" calls
    const bool keyed = !w->page.key.empty() && text.size() > key_length && text[key_length] == '\n' &&
                       text.substr(0, key_length) == w->page.key;
    if (!keyed) return TRUE;  // no key, a stale key or no frame: dropped
    const std::string_view calls = text.substr(key_length + 1);
    if (split && (calls.empty() || calls.front() != 'L')) return TRUE;  // only a long call comes apart
    auto answer_to = std::make_unique<Reply>(reply, jsc_value_get_context(message));
    if (calls.empty()) {
        poll(*w, std::move(answer_to));
    } else {
        auto batch = std::make_shared<Batch>();
        auto keep = w->shared_from_this();  // an arm may close the window
        if (calls.front() == 'L') dispatch_long(*app, *w, calls.substr(1), batch, hold, split ? &apart : nullptr);
        else dispatch_all(*app, *w, calls, batch);
        batch->open = false;
        if (!w->closed) answer_to->give(reply_text(*w, *batch));
    }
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
