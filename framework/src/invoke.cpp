// The one answer of a command call, and the framework's texts for calls it refuses.
#include "weft/invoke.hpp"

#include <atomic>
#include <cstdio>
#include <exception>

#include "weft/json_text.hpp"

namespace weft {

namespace {

// Invalid UTF-8 in a body's text must not turn an answer into a crash; it is replaced instead.
std::string to_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

struct Resolver::Slot {
    Sink sink;
    std::atomic<bool> done{false};

    explicit Slot(Sink s) : sink(std::move(s)) {}
    ~Slot() {
        if (done.exchange(true) || !sink) return;
        try {
            sink(false, to_json_text(Json("command was not answered")));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "weft: answering a dropped call failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "weft: answering a dropped call failed\n");
        }
    }
};

Resolver::Resolver(Sink sink) : slot_(std::make_shared<Slot>(std::move(sink))) {}

void Resolver::resolve(const Json& value) const {
    if (!slot_ || slot_->done.exchange(true)) return;
    if (slot_->sink) slot_->sink(true, to_json_text(value));
}

void Resolver::resolve_text(std::string json) const {
    if (!slot_ || slot_->done.exchange(true)) return;
    if (slot_->sink) slot_->sink(true, std::move(json));
}

void Resolver::reject(std::string_view text) const {
    if (!slot_ || slot_->done.exchange(true)) return;
    if (!slot_->sink) return;
    std::string json;
    append_json_string(json, text);
    slot_->sink(false, std::move(json));
}

bool Resolver::answered() const { return slot_ && slot_->done.load(); }

void answer(const Request& req, const Result<Json>& result) {
    if (result)
        req.resolver.resolve(*result);
    else
        req.resolver.reject(result.error());
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return out;
}

std::string state_not_managed_text(std::string_view param, std::string_view command) {
    std::string out = "state not managed for field `";
    out.append(param).append("` on command `").append(command);
    out.append("`. You must call `.manage()` before using this command");
    return out;
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace weft
