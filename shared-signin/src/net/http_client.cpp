// The sign-in's HTTPS client on libcurl. The three bounds are kept apart: curl bounds the
// connection; our loop bounds the time to the reply head (from the start) and the body (from the head).
#include <mutex>

#include <curl/curl.h>

#include "shared_signin/net.hpp"

namespace tavro::shared_signin {
namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    CURL* easy = nullptr;
    bool head_done = false;
    Clock::time_point head_at{};
    long status = 0;
    bool head_only = false;
    bool stop = false;  // a non-2xx head, or a head-only request: the body is not read
    std::string body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (!t->head_done && (line == "\r\n" || line == "\n")) {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {  // an interim 1xx head is followed by the real one
            t->head_done = true;
            t->head_at = Clock::now();
            t->status = code;
            if (code < 200 || code > 299 || t->head_only) t->stop = true;
        }
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->stop) return 0;
    t->body.append(data, size * count);
    return size * count;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient signin_http_client() {
    HttpClientConfig config;
    config.user_agent = std::string(signin_user_agent);
    return HttpClient(std::move(config));
}

std::optional<HttpReply> HttpClient::post(const std::string& url, const std::vector<std::string>& headers,
                                          const std::string& body, ReplyBody read) const {
    global_init();
    Transfer t;
    t.head_only = read == ReplyBody::Skip;
    t.easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!t.easy || !multi) {
        if (t.easy) curl_easy_cleanup(t.easy);
        if (multi) curl_multi_cleanup(multi);
        return std::nullopt;
    }
    curl_slist* list = nullptr;
    list = curl_slist_append(list, "Content-Type: application/json");
    list = curl_slist_append(list, "Expect:");
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());

    curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(t.easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, list);
    if (!config_.user_agent.empty()) curl_easy_setopt(t.easy, CURLOPT_USERAGENT, config_.user_agent.c_str());
    curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connect_timeout.count()));
    // Without it, ending a transfer waits for a stalled name lookup to finish (10 s and more with
    // an unanswering resolver), past the connect bound; the lookup thread then cleans up alone.
    curl_easy_setopt(t.easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    curl_multi_add_handle(multi, t.easy);

    const auto start = Clock::now();
    bool timed_out = false;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (!running || t.stop) break;
        auto now = Clock::now();
        if ((!t.head_done && now - start >= config_.head_timeout) ||
            (t.head_done && now - t.head_at >= config_.body_timeout)) {
            timed_out = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    CURLcode code = CURLE_OK;
    bool finished = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
            finished = true;
            code = msg->data.result;
        }
    }
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(list);

    if (!t.head_done) return std::nullopt;
    HttpReply reply;
    reply.status = t.status;
    reply.body_read = t.status >= 200 && t.status <= 299 && !timed_out && finished && code == CURLE_OK;
    if (reply.body_read) reply.body = std::move(t.body);
    return reply;
}

}  // namespace tavro::shared_signin
