// Builder::run: the web context, the setup hook inside the running loop, and the loop itself.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "app_impl.hpp"
#include "asset_scheme.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

namespace weft {

namespace {

// One web context and data manager for every webview, under the identifier's own folders.
WebKitWebContext* make_web_context(AppImpl& app) {
    const std::string& id = app.context.config.identifier.empty() ? std::string("weft") : app.context.config.identifier;
    gchar* data = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
    g_free(data);
    g_free(cache);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    gtk::register_asset_scheme(app, context);
    return context;
}

struct SetupRun {
    AppImpl* app;
    SetupHook* hook;
    std::optional<std::string> error;
};

gboolean run_setup(gpointer data) {
    auto* run = static_cast<SetupRun*>(data);
    if (*run->hook) {
        App handle = run->app->handle();
        Status status = Status(fail("setup failed"));
        try {
            status = (*run->hook)(handle);
        } catch (const std::exception& e) {
            status = fail(std::string("setup failed: ") + e.what());
        }
        if (!status) {
            run->error = status.error();
            g_main_loop_quit(run->app->loop);
        }
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::keep_process_at_exit() {
    keep_process_ = true;
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Result<int> Builder::run(Context context) {
    gtk::claim_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    auto app = std::make_shared<AppImpl>(std::move(context), false);
    app->handler = handler_;
    app->web_context = make_web_context(*app);
    app->loop = g_main_loop_new(nullptr, FALSE);
    if (app->context.assets) {
        App handle = app->handle();
        app->context.assets->setup(handle);
    }

    SetupRun run{app.get(), &setup_, std::nullopt};
    gtk::set_loop_running(true);
    g_idle_add(run_setup, &run);
    g_main_loop_run(app->loop);
    gtk::set_loop_running(false);

    // Whatever is still open goes with the loop.
    for (auto& w : app->all_windows())
        if (!w->closed && w->window) gtk_widget_destroy(GTK_WIDGET(w->window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(app->loop);
    app->loop = nullptr;
    g_clear_object(&app->web_context);
    const bool all_ended = app->stop_runtime_for_exit();
    if (run.error) return fail(*run.error);
    const int code = app->exit_code.value_or(0);
    if (!all_ended) {
        // Blocking work still runs (an outside program, a long walk): the process ends now rather
        // than wait for it, and without destroying what it may still use.
        if (keep_process_) {
            std::fputs("weft: work still running at exit is left running\n", stderr);
            new std::shared_ptr<AppImpl>(app);  // never destroyed: the work may still use it
            return code;
        }
        std::fputs("weft: work still running at exit ends with the process\n", stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace weft
