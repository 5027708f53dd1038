#include "main/app_window.hpp"

#include <url/url.hpp>

#include "base/arm.hpp"
#include "platform/process.hpp"

namespace tavro {

weft::Result<weft::Json> tavro_open_app_window(const Panel& panel, std::string_view url) {
    auto target = url::parse(url);
    if (!target) return weft::fail("bad address");
    if (target->scheme() != "https") return weft::fail("foreign host refused");
    auto host = target->host();
    if (!host || host != panel.url().host()) return weft::fail("foreign host refused");

    auto program = platform::current_exe();
    if (!program) return weft::fail(std::move(program).error());
    auto started = platform::spawn_detached({*program, target->href()});
    if (!started) return weft::fail(std::move(started).error());
    return weft::Json(nullptr);
}

void tavro_open_app_window_arm(weft::Request&& request) {
    weft::serve(request, weft::key<std::string>("url"),
                [&](const std::string& url) { return tavro_open_app_window(*panel_of(request.app), url); });
}

}  // namespace tavro
