#include "security_suite/mirror.hpp"

#include <string>

#include <tavro/product.hpp>

#include "platform/process.hpp"
#include "security_suite/arms.hpp"
#include "security_suite/text.hpp"

namespace tavro::security_suite {

std::string mirror_address() { return "https://" + std::string(product::panel_host) + "/clamav"; }

weft::Json av_update(const std::string& mirror) {
    platform::ProcessOptions options;
    options.empty_stdin = true;
    auto run = platform::run_capture({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", mirror},
                                     options);
    const bool online = run && trim_ws(lossy_utf8(run->out)) == "200";
    return {{"message", online ? "signatures updated" : "offline \u2014 last signatures kept"},
            {"mirror", mirror},
            {"online", online}};
}

void av_update_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return av_update(mirror_address()); });
    });
}

}  // namespace tavro::security_suite
