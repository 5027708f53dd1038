// Calls the dispatcher with a request built in the test and captures its one answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <weft/app.hpp>
#include <weft/invoke.hpp>

#include "base/panel.hpp"
#include "main/dispatcher.hpp"

namespace tavro::test {

// The answer as "ok:<json>" or "err:<text>"; empty while there is none.
class AnswerBox {
public:
    void set(bool ok, const std::string& json) {
        std::lock_guard lock(mu_);
        if (!answer_.empty()) return;
        answer_ = ok ? "ok:" + json : "err:" + weft::Json::parse(json).get<std::string>();
        thread_ = std::this_thread::get_id();
        cv_.notify_all();
    }
    std::string now() const {
        std::lock_guard lock(mu_);
        return answer_;
    }
    std::string wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, limit, [&] { return !answer_.empty(); });
        return answer_;
    }
    std::thread::id thread() const {
        std::lock_guard lock(mu_);
        return thread_;
    }

private:
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::string answer_;
    std::thread::id thread_;
};

struct Called {
    bool handled = false;
    std::string answer;  // as given by the time the handler returned
    std::shared_ptr<AnswerBox> box;
};

inline Called call(std::string name, weft::Json payload, weft::App app = {}, weft::WebviewWindow caller = {},
                   std::string caller_url = {}) {
    auto box = std::make_shared<AnswerBox>();
    weft::Request req{std::move(name), std::move(payload), std::move(caller), std::move(caller_url), std::move(app),
                      weft::Resolver([box](bool ok, std::string json) { box->set(ok, json); })};
    bool handled = tavro::invoke_handler(std::move(req));
    return {handled, box->now(), box};
}

// The panel value of `panel` ("pixel-atelier", "file-manager", ...), whatever the build's panel.
inline std::shared_ptr<const Panel> test_panel(const std::string& panel) {
    auto parsed = Panel::parse("https://panel.tavro.test/app/" + panel + "?standalone=1&sv=1.0.0.2");
    return std::make_shared<const Panel>(std::move(*parsed));
}

// A headless application serving that panel, so a group's gate, state and body are reached
// through the dispatcher in any build.
inline weft::App panel_app(const std::string& panel) {
    auto app = weft::make_headless_app(weft::Context{});
    manage_panel(app, test_panel(panel));
    return app;
}

}  // namespace tavro::test
