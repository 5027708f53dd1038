// The five sign-in commands. The exchanges, the store and the lock file are used only inside the
// blocking tasks, which run on the runtime's blocking pool so that no worker waits on the network.
#include <memory>

#include <tavro/product.hpp>
#include <url/url.hpp>

#include "main/own_page.hpp"
#include "signin/config.hpp"
#include "signin/signin.hpp"

namespace tavro::signin {
namespace {

namespace ss = shared_signin;
using Shared = std::shared_ptr<weft::Request>;
using Done = std::function<void(const ss::TaskResult&)>;

void answer(const weft::Request& req, const ss::TaskResult& result) {
    if (result) {
        req.resolver.resolve(*result);
    } else {
        req.resolver.reject(result.error());
    }
}

// Runs a blocking task with a fresh context of its own and hands its result to `done`;
// "worker" when the task did not run to its end.
template <class Task>
void run_task(weft::App& app, Task task, Done done) {
    app.runtime().spawn_blocking<ss::TaskResult>(
        [task = std::move(task)]() -> ss::TaskResult {
            auto ctx = ss::make_signin_ctx(signin_config());
            return task(ctx);
        },
        [done = std::move(done)](std::optional<ss::TaskResult> result) {
            done(result ? *result : ss::TaskResult(weft::fail("worker")));
        });
}

// Caller window, then the argument (when there is one), then the own-page check; false when the
// request was answered with a refusal.
bool admit(const weft::Request& req, const char* arg, std::string* value) {
    auto window = weft::arg_caller_window(req);
    if (!window) {
        req.resolver.reject(window.error());
        return false;
    }
    if (arg) {
        auto text = weft::arg_string(req, arg);
        if (!text) {
            req.resolver.reject(text.error());
            return false;
        }
        *value = std::move(*text);
    }
    if (!is_own_main_page(*window)) {
        req.resolver.reject("no");
        return false;
    }
    return true;
}

// The shared step of both forget commands.
void signin_forget_shared(weft::App& app, Done done) {
    if (!shared_signin_start_mode()) return done(ss::TaskResult(false));
    run_task(app, [](const ss::SigninCtx& ctx) { return ss::signin_forget_task(ctx); }, std::move(done));
}

template <class Task>
void exchange_command(weft::Request&& request, const char* arg, Task task) {
    auto req = std::make_shared<weft::Request>(std::move(request));
    req->app.runtime().spawn([req, arg, task] {
        std::string value;
        if (!admit(*req, arg, &value)) return;
        if (!shared_signin_start_mode()) return req->resolver.resolve(false);
        run_task(
            req->app, [task, value](const ss::SigninCtx& ctx) { return task(ctx, value); },
            [req](const ss::TaskResult& result) { answer(*req, result); });
    });
}

}  // namespace

void tavro_signin_state(weft::Request&& req) {
    if (!admit(req, nullptr, nullptr)) return;
    bool signed_in = false;
    if (shared_signin_start_mode()) {
        auto ctx = ss::make_signin_ctx(signin_config());
        signed_in = std::holds_alternative<ss::SharedRecord>(ss::read_shared_record(ctx.ids));
    }
    req.resolver.resolve(weft::Json{{"signed_in", signed_in}});
}

void tavro_signin_mint(weft::Request&& req) {
    exchange_command(std::move(req), "access",
                     [](const ss::SigninCtx& ctx, const std::string& access) { return ss::signin_mint_task(ctx, access); });
}

void tavro_signin_share(weft::Request&& req) {
    exchange_command(std::move(req), "ticket",
                     [](const ss::SigninCtx& ctx, const std::string& ticket) { return ss::signin_adopt_task(ctx, ticket); });
}

void tavro_signin_forget(weft::Request&& request) {
    auto req = std::make_shared<weft::Request>(std::move(request));
    req->app.runtime().spawn([req] {
        signin_forget_shared(req->app, [req](const ss::TaskResult& result) { answer(*req, result); });
    });
}

void tavro_signin_forget_here(weft::Request&& request) {
    auto req = std::make_shared<weft::Request>(std::move(request));
    req->app.runtime().spawn([req] {
        if (!admit(*req, nullptr, nullptr)) return;
        signin_forget_shared(req->app, [req](const ss::TaskResult& result) {
            if (!result) return req->resolver.reject(result.error());
            // Our own sign-out: the watcher must not reset this shell a second time.
            signin_last_seen().exchange(ss::read_signed_out_at(ss::signin_dir()));
            ss::signin_log("forget: this app clears its cookies now");
            weft::WebviewWindow window = req->caller;
            (void)window.clear_all_browsing_data();
            if (auto start = url::parse(product::panel_start_address)) (void)window.navigate(start->href());
            req->resolver.resolve(*result);
        });
    });
}

}  // namespace tavro::signin
