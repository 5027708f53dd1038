/*
 * Builds the JSON answers for the suite's status, shielded folders and real-time flag, and serves
 * each through an arm. An arm queues its request on kLane; there gated_locked checks the app,
 * takes the lock and hands the state to the matching body. The bodies take no lock themselves, so
 * a caller outside gated_locked must already hold it.
 */
#include "security_suite/state_commands.hpp"

#include <algorithm>

#include "security_suite/arms.hpp"

namespace tavro::security_suite {

weft::Json status(const SecurityData& data) {
    return {{"quarantine_count", data.quarantine.size()},
            {"rt_dirs", data.rt_dirs},
            {"rt_on", data.rt_on},
            {"shield", data.shield}};
}

weft::Json shield_folders(const SecurityData& data) { return {{"folders", data.shield}}; }

weft::Json shield_add(SecurityData& data, const std::string& folder) {
    // The linear search keeps the folders in insertion order. Paths are compared as given, so "/a"
    // and "/a/" become two entries.
    if (std::find(data.shield.begin(), data.shield.end(), folder) == data.shield.end()) data.shield.push_back(folder);
    return shield_folders(data);
}

weft::Json shield_remove(SecurityData& data, const std::string& folder) {
    // A folder that isn't listed is no error: the list stays as it was and is answered all the
    // same.
    std::erase(data.shield, folder);
    return shield_folders(data);
}

// Only the flag changes. The answer's keys are "dirs" and "on", whereas status gives the same
// values as "rt_dirs" and "rt_on".
weft::Json rt_protect(SecurityData& data, bool on) {
    data.rt_on = on;
    return {{"dirs", data.rt_dirs}, {"on", data.rt_on}};
}

void status_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData& d) { return status(d); });
    });
}

void shield_folders_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData& d) { return shield_folders(d); });
    });
}

void shield_add_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("folder"),
                        [](const weft::App& app, const StatePtr& s, const std::string& folder) {
                            // Capturing `folder` by reference works because gated_locked runs the
                            // body before it returns.
                            return gated_locked(app, *s, [&](SecurityData& d) { return shield_add(d, folder); });
                        });
}

void shield_remove_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<std::string>("folder"),
                        [](const weft::App& app, const StatePtr& s, const std::string& folder) {
                            return gated_locked(app, *s, [&](SecurityData& d) { return shield_remove(d, folder); });
                        });
}

void rt_protect_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, weft::key<bool>("on"),
                        [](const weft::App& app, const StatePtr& s, bool on) {
                            return gated_locked(app, *s, [&](SecurityData& d) { return rt_protect(d, on); });
                        });
}

}  // namespace tavro::security_suite
