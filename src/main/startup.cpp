#include "main/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <tavro/assets.hpp>
#include <tavro/product.hpp>
#include <url/url.hpp>
#include <weft/app.hpp>

#include "main/app_context.hpp"
#include "main/dispatcher.hpp"
#include "main/setup.hpp"
#include "platform/app_identity.hpp"
#include "platform/process.hpp"
#include "platform/ui_language.hpp"
#include "signin/signin.hpp"

namespace tavro {

namespace {

// The generated context is deep; its builder gets a stack of its own.
constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;

struct ContextJob {
    std::optional<weft::Context> context;
    bool failed = false;
    std::string failure;
};

void* build_context(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    pthread_setname_np(pthread_self(), "gen-app-context");
    try {
        job->context.emplace(build_app_context(assets::make_asset_table()));
    } catch (const std::exception& e) {
        job->failed = true;
        job->failure = e.what();
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

[[noreturn]] void die(const std::string& line, int code) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(code);
}

weft::Context build_context_on_own_thread() {
    ContextJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStackBytes);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) die("unable to create thread with 8MiB stack: " + platform::os_error_text(rc), 1);
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) {
        std::string line = "the generated application context failed during its creation";
        if (!job.failure.empty()) line += ": " + job.failure;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';  // one line
        die(line, 101);
    }
    return std::move(*job.context);
}

void set_env_switch(const char* name) { setenv(name, "1", 1); }

}  // namespace

std::string app_display_title() {
    if (platform::primary_language(platform::ui_language()) == "fa") return std::string(product::display_name_fa);
    return std::string(product::display_name_en);
}

std::string choose_start_url(const Panel& panel, const std::vector<std::string>& args) {
    const std::string& fallback = panel.address();
    if (args.size() < 2) return fallback;
    const std::string& first = args[1];
    auto given = url::parse(first);
    if (!given) return fallback;
    auto host = given->host();
    auto panel_host = panel.url().host();
    if (given->scheme() != "https" || !host || !panel_host || *host != *panel_host) return fallback;
    return first;
}

int app_main(int argc, char** argv) {
    weft::Context context = build_context_on_own_thread();
    const std::string identifier = context.config.identifier;
    platform::set_program_name(identifier);

    std::vector<std::string> args(argv, argv + argc);
    signin::signin_command_line(args);  // ends the process when a sign-in mode applies

    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"})
        if (std::getenv(name) == nullptr) set_env_switch(name);

    const auto panel = build_panel();  // parsed once; setup registers it
    std::string start_url = choose_start_url(*panel, args);
    std::string title = app_display_title();
    SetupCaptures captures{std::move(title), std::move(start_url), panel};
    auto ran = weft::Builder()
                   .setup([captures = std::move(captures), identifier](weft::App& app) {
                       platform::set_window_class(identifier);
                       return app_setup(app, captures);
                   })
                   .invoke_handler(invoke_handler)
                   .run(std::move(context));
    if (!ran) die("error while running tavro desktop shell: " + ran.error(), 1);
    return *ran;
}

}  // namespace tavro
