// The four remote-desktop commands. Each runs as a task; the waits for PowerShell and the engine go
// to the blocking pool, since a password change waits through the elevation prompt and the
// runtime's workers must stay free for every other spawned command.
#include <weft/arm.hpp>

#include "platform/process.hpp"
#include "remote/arms.hpp"
#include "remote/commands.hpp"
#include "remote/engine.hpp"

namespace tavro::remote {

namespace {

constexpr std::string_view kGate = "/app/remote-desktop";
constexpr std::string_view kNotRemoteApp = "not the remote-desktop app";

std::optional<std::filesystem::path> program_dir() {
    auto exe = platform::current_exe();
    if (!exe) return std::nullopt;
    auto dir = std::filesystem::path(*exe).parent_path();
    if (dir.empty()) return std::nullopt;
    return dir;
}

using Body = std::function<weft::Result<weft::Json>()>;

// Gate in the task, then the body on the blocking pool; answered once.
weft::Deferred gated_blocking(weft::App& app, const weft::Resolver& answer, Body body) {
    if (auto open = gate(app, kGate, kNotRemoteApp); !open) {
        answer.reject(open.error());
        return {};
    }
    weft::run_blocking<weft::Result<weft::Json>>(app.runtime(), std::move(body),
                                                 [answer](std::optional<weft::Result<weft::Json>> result) {
                                                     if (!result) return answer.reject("remote-desktop task failed");
                                                     weft::answer_with(answer, *result);
                                                 });
    return {};
}

}  // namespace

weft::Result<weft::Json> tavro_rd_start(const std::optional<std::filesystem::path>& dir) {
    auto engine = find_rd_engine(dir);
    if (!engine) return weft::fail(engine_not_installed());
    if (auto ran = run_elevated(start_script(*engine)); !ran) return weft::fail(ran.error());
    return weft::Json(nullptr);
}

weft::Result<weft::Json> tavro_rd_set_password(const std::optional<std::filesystem::path>& dir,
                                               std::string_view password) {
    if (!password_allowed(password)) return weft::fail("bad password");
    auto engine = find_rd_engine(dir);
    if (!engine) return weft::fail(engine_not_installed());
    if (auto ran = run_elevated(set_password_script(*engine, password)); !ran) return weft::fail(ran.error());
    return weft::Json(nullptr);
}

weft::Result<weft::Json> tavro_rd_new_password(const std::optional<std::filesystem::path>& dir) {
    auto engine = find_rd_engine(dir);
    if (!engine) return weft::fail(engine_not_installed());
    // The new password stays with the engine; its output is not passed on.
    if (auto out = run_rd_engine(*engine, kNewPassword); !out) return weft::fail(out.error());
    return weft::Json(nullptr);
}

weft::Result<weft::Json> tavro_rd_info(const std::optional<std::filesystem::path>& dir) {
    auto engine = find_rd_engine(dir);
    if (!engine) return weft::Json{{"installed", false}};
    auto out = run_rd_engine(*engine, kInfo);
    if (!out) return weft::fail(out.error());
    return engine_info(*out);
}

void tavro_rd_start_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, weft::resolver, [](weft::App app, weft::Resolver answer) {
        return gated_blocking(app, answer, [] { return tavro_rd_start(program_dir()); });
    });
}

void tavro_rd_set_password_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, os_key("password"), weft::resolver,
                [](weft::App app, std::string password, weft::Resolver answer) {
                    return gated_blocking(app, answer, [password = std::move(password)] {
                        return tavro_rd_set_password(program_dir(), password);
                    });
                });
}

void tavro_rd_new_password_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, weft::resolver, [](weft::App app, weft::Resolver answer) {
        return gated_blocking(app, answer, [] { return tavro_rd_new_password(program_dir()); });
    });
}

void tavro_rd_info_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, weft::resolver, [](weft::App app, weft::Resolver answer) {
        return gated_blocking(app, answer, [] { return tavro_rd_info(program_dir()); });
    });
}

}  // namespace tavro::remote
