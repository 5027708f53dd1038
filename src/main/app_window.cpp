#include "main/app_window.hpp"

#include <tavro/product.hpp>
#include <url/url.hpp>

#include "platform/process.hpp"

namespace tavro {

weft::Result<weft::Json> tavro_open_app_window(std::string_view url) {
    auto panel = url::parse(product::panel_start_address);
    if (!panel) return weft::fail("tavro_open_app_window: no panel address");
    auto target = url::parse(url);
    if (!target) return weft::fail("bad address");
    if (target->scheme() != "https") return weft::fail("foreign host refused");
    auto host = target->host();
    if (!host || host != panel->host()) return weft::fail("foreign host refused");

    auto program = platform::current_exe();
    if (!program) return weft::fail(std::move(program).error());
    auto started = platform::spawn_detached({*program, target->href()});
    if (!started) return weft::fail(std::move(started).error());
    return weft::Json(nullptr);
}

void tavro_open_app_window_arm(weft::Request&& request) {
    auto url = weft::arg_string(request, "url");
    if (!url) return request.resolver.reject(url.error());
    weft::answer(request, tavro_open_app_window(*url));
}

}  // namespace tavro
