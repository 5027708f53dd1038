// Schedules, exclusions and history: answered in the shape the panel expects, nothing kept.
#include "security_suite/arms.hpp"
#include "security_suite/suite.hpp"

namespace tavro::security_suite {

void schedule_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return weft::Json{{"items", weft::Json::array()}}; });
    });
}

void schedule_add_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("mode"),
                        weft::key<std::string>("time"),
                        [](const weft::App& app, const StatePtr& s, const std::string& mode, const std::string& time) {
                            return gated_locked(app, *s, [&](SecurityData&) {
                                return weft::Json{{"added", {{"mode", mode}, {"time", time}}}};
                            });
                        });
}

void schedule_remove_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("id"),
                        [](const weft::App& app, const StatePtr& s, const std::string& id) {
                            return gated_locked(app, *s, [&](SecurityData&) { return weft::Json{{"removed", id}}; });
                        });
}

void exclusions_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return weft::Json{{"paths", weft::Json::array()}}; });
    });
}

void exclusion_add_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("path"),
                        [](const weft::App& app, const StatePtr& s, const std::string& path) {
                            return gated_locked(app, *s, [&](SecurityData&) { return weft::Json{{"added", path}}; });
                        });
}

void exclusion_remove_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("path"),
                        [](const weft::App& app, const StatePtr& s, const std::string& path) {
                            return gated_locked(app, *s, [&](SecurityData&) { return weft::Json{{"removed", path}}; });
                        });
}

void history_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return weft::Json{{"events", weft::Json::array()}}; });
    });
}

}  // namespace tavro::security_suite
