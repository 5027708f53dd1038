// The answers of a document's calls: into the reply of the message that carried them while native
// is still dispatching it, afterwards into the document's poll (bridge_answers.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "weft/invoke.hpp"

namespace weft {
class WindowImpl;

namespace gtk {

// One message's reply, given once; released on the main thread, where WebKit expects it.
class Reply {
public:
    Reply(WebKitScriptMessageReply* reply, JSCContext* js);
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();
    void give(const std::string& text);  // main thread

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
};

// The calls of one message. While `open`, answers go into `answers`, which become its reply.
struct Batch {
    bool open = true;
    std::string answers;  // "[id,1,value],[id,0,error],..."
};

// A resolver for call `id` of `batch`, of the committed document of `w`.
Resolver call_resolver(WindowImpl& w, const std::shared_ptr<Batch>& batch, std::string_view id);

// Adds the answer of a call native refused before any code of the application ran.
void answer_now(Batch& batch, std::string_view id, std::string_view error);

// The reply text of a message: the count of the document's calls still unanswered, "\n", then the
// answers as one JSON array.
std::string reply_text(WindowImpl& w, const Batch& batch);

// A call counted as unanswered until its resolver answers.
void count_call(WindowImpl& w);

// An empty message is the document's poll: answered at once when there are answers or nothing is
// unanswered, else held until an answer comes.
void poll(WindowImpl& w, std::unique_ptr<Reply> reply);

}  // namespace gtk
}  // namespace weft
