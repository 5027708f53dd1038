// Answers go back in bulk: each message of the page's bridge carries every call its page made in one
// turn, and its reply every answer given while native dispatched them. A call answered later (a
// spawned arm) waits for the document's poll, a message the bridge keeps open while any of its
// calls are unanswered. An answer is "[id,1,value]" or "[id,0,error text]".
#include "bridge_answers.hpp"

#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

// What native holds for the committed document of one window (main thread only).
struct Answers {
    std::uint64_t document = 0;
    std::size_t unanswered = 0;
    std::string late;             // answers waiting for a poll
    std::unique_ptr<Reply> poll;  // a poll waiting for answers
};

Answers& answers_of(WindowImpl& w) {
    auto* a = static_cast<Answers*>(g_object_get_data(G_OBJECT(w.webview), "weft-answers"));
    if (!a) {
        a = new Answers;
        g_object_set_data_full(G_OBJECT(w.webview), "weft-answers", a, [](gpointer p) { delete static_cast<Answers*>(p); });
    }
    if (a->document != w.page.document) *a = Answers{w.page.document};  // a new document owes nothing
    return *a;
}

void append(std::string& list, std::string_view id, bool ok, std::string_view json) {
    if (!list.empty()) list.push_back(',');
    list.push_back('[');
    list.append(id);
    list.append(ok ? ",1," : ",0,");
    list.append(json);
    list.push_back(']');
}

std::string text_of(std::size_t unanswered, const std::string& answers) {
    std::string text = std::to_string(unanswered);
    text.reserve(text.size() + answers.size() + 3);
    text.append("\n[").append(answers).push_back(']');
    return text;
}

void give_poll(Answers& a) {
    auto poll = std::move(a.poll);
    poll->give(text_of(a.unanswered, a.late));
    a.late.clear();
}

struct Call {
    std::weak_ptr<WindowImpl> window;
    std::uint64_t document;
    std::shared_ptr<Batch> batch;
    std::string id;
};

void deliver(const Call& call, bool ok, const std::string& json) {
    auto w = call.window.lock();
    // A closed window or a document that has gone since the call: the answer has nowhere to go.
    if (!w || w->closed || w->page.document != call.document) return;
    auto& a = answers_of(*w);
    if (a.unanswered > 0) --a.unanswered;
    if (call.batch->open) return append(call.batch->answers, call.id, ok, json);
    append(a.late, call.id, ok, json);
    if (a.poll) give_poll(a);
}

}  // namespace

Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

Reply::~Reply() {
    auto* r = reply_;
    auto* c = js_;
    auto release = [r, c] {
        webkit_script_message_reply_unref(r);
        g_object_unref(c);
    };
    // Off the main thread after the loop ended nothing may touch WebKit: then it stays unreleased.
    if (on_main_thread()) release();
    else post_to_main(release);
}

void Reply::give(const std::string& text) {
    JSCValue* value = jsc_value_new_string(js_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
}

Resolver call_resolver(WindowImpl& w, const std::shared_ptr<Batch>& batch, std::string_view id) {
    auto call = std::make_shared<const Call>(Call{w.weak_from_this(), w.page.document, batch, std::string(id)});
    return Resolver([call](bool ok, std::string json) {
        if (on_main_thread()) return deliver(*call, ok, json);
        post_to_main([call, ok, json = std::move(json)] { deliver(*call, ok, json); });
    });
}

void answer_now(Batch& batch, std::string_view id, std::string_view error) {
    append(batch.answers, id, false, Json(std::string(error)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string reply_text(WindowImpl& w, const Batch& batch) { return text_of(answers_of(w).unanswered, batch.answers); }

void count_call(WindowImpl& w) { ++answers_of(w).unanswered; }

void poll(WindowImpl& w, std::unique_ptr<Reply> reply) {
    auto& a = answers_of(w);
    if (a.poll) give_poll(a);  // the bridge keeps one poll open; an older one gets what there is
    a.poll = std::move(reply);
    if (!a.late.empty() || a.unanswered == 0) give_poll(a);
}

}  // namespace weft::gtk
