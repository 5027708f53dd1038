// The five sign-in commands. The exchanges, the store and the lock file are used only inside the
// blocking tasks, which run on the runtime's blocking pool so that no worker waits on the network.
#include <memory>

#include <weft/arm.hpp>

#include "base/own_page.hpp"
#include "signin/signin.hpp"

namespace tavro::signin {
namespace {

namespace ss = shared_signin;
using Done = std::function<void(const ss::TaskResult&)>;

// Runs a blocking task with a fresh context of its own and hands its result to `done`; "worker"
// when the task did not run to its end or could not be started.
template <class Task>
void run_task(weft::App& app, const SigninSession& session, Task task, Done done) {
    weft::run_blocking<ss::TaskResult>(
        app.runtime(),
        [task = std::move(task), config = session.config()]() -> ss::TaskResult {
            auto ctx = ss::make_signin_ctx(config);
            return task(ctx);
        },
        [done = std::move(done)](std::optional<ss::TaskResult> result) {
            done(result ? *result : ss::TaskResult(weft::fail("worker")));
        });
}

// The shared step of both forget commands.
void signin_forget_shared(weft::App& app, Done done) {
    auto session = signin_session(app);
    if (!session->on()) return done(ss::TaskResult(false));
    run_task(app, *session, [](const ss::SigninCtx& ctx) { return ss::signin_forget_task(ctx); }, std::move(done));
}

// Mint and share: the own page only, then the exchange on the blocking pool. Every sign-in task
// that cannot run answers "worker".
template <class Task>
void exchange_command(weft::Request&& request, const char* arg, Task task) {
    weft::spawn_or(std::move(request), "worker", weft::app_handle, weft::caller, weft::key<std::string>(arg), weft::resolver,
                [task](weft::App app, weft::WebviewWindow window, std::string value, weft::Resolver answer) {
                    if (!is_own_main_page(app, window)) {
                        answer.reject("no");
                        return weft::Deferred{};
                    }
                    auto session = signin_session(app);
                    if (!session->on()) {
                        answer.resolve(false);
                        return weft::Deferred{};
                    }
                    run_task(
                        app, *session, [task, value](const ss::SigninCtx& ctx) { return task(ctx, value); },
                        [answer](const ss::TaskResult& result) { weft::answer_with(answer, result); });
                    return weft::Deferred{};
                });
}

}  // namespace

void tavro_signin_state(weft::Request&& req) {
    weft::serve(req, weft::app_handle, weft::caller, [](weft::App app, weft::WebviewWindow window) -> weft::Result<weft::Json> {
        if (!is_own_main_page(app, window)) return weft::fail("no");
        bool signed_in = false;
        if (auto session = signin_session(app); session->on()) {
            auto ctx = ss::make_signin_ctx(session->config());
            signed_in = std::holds_alternative<ss::SharedRecord>(ss::read_shared_record(ctx.ids));
        }
        return weft::Json{{"signed_in", signed_in}};
    });
}

void tavro_signin_mint(weft::Request&& req) {
    exchange_command(std::move(req), "access",
                     [](const ss::SigninCtx& ctx, const std::string& access) { return ss::signin_mint_task(ctx, access); });
}

void tavro_signin_share(weft::Request&& req) {
    exchange_command(std::move(req), "ticket",
                     [](const ss::SigninCtx& ctx, const std::string& ticket) { return ss::signin_adopt_task(ctx, ticket); });
}

void tavro_signin_forget(weft::Request&& req) {
    weft::spawn_or(std::move(req), "worker", weft::app_handle, weft::resolver, [](weft::App app, weft::Resolver answer) {
        signin_forget_shared(app, [answer](const ss::TaskResult& result) { weft::answer_with(answer, result); });
        return weft::Deferred{};
    });
}

void tavro_signin_forget_here(weft::Request&& req) {
    weft::spawn_or(std::move(req), "worker", weft::app_handle, weft::caller, weft::resolver,
                [](weft::App app, weft::WebviewWindow window, weft::Resolver answer) {
                    if (!is_own_main_page(app, window)) {
                        answer.reject("no");
                        return weft::Deferred{};
                    }
                    signin_forget_shared(app, [app, window, answer](const ss::TaskResult& result) mutable {
                        if (!result) return answer.reject(result.error());
                        // Our own sign-out: the watcher must not reset this shell a second time.
                        signin_session(app)->last_seen().exchange(ss::read_signed_out_at(ss::signin_dir()));
                        ss::signin_log("forget: this app clears its cookies now");
                        (void)window.clear_all_browsing_data();
                        (void)window.navigate(panel_of(app)->url().href());
                        weft::answer_with(answer, result);
                    });
                    return weft::Deferred{};
                });
}

}  // namespace tavro::signin
