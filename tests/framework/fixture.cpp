/*
 * Runs a real application inside a test and carries what its pages say back to the test body.
 * Pages send values by loading image addresses that TestAssets::get decodes into Reports, and
 * waiting calls merge these with lines read from the test server's files, all under one mutex.
 * run_app keeps the application loop on the calling thread and the test body on a worker, so the
 * body may block on Reports or on a script's answer while the loop goes on serving the page. The
 * Reports object must outlive the context made from it, because the assets hold only a reference.
 */
#include "fixture.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "bridge.hpp"
#include "window_impl.hpp"

namespace weft_test {

// The lock ends with the inner block, so a waiter woken by the notification does not run straight
// into a mutex that is still held.
void Reports::add(const std::string& name, const std::string& value) {
    {
        std::lock_guard lock(mu_);
        values_[name].push_back(value);
    }
    cv_.notify_all();
}

// Counts the complete lines already in each server file and stores the count under the file's
// stem, so "page.jsonl" with 4 lines makes read_server_reports("page") begin at the fifth. Without
// the variable there are no server files and nothing is counted.
Reports::Reports() {
    const char* dir = std::getenv("TAVRO_TEST_DIR");
    std::error_code ec;
    if (!dir) return;
    // With the error code passed, a reports directory that cannot be opened gives an empty loop
    // rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(dir) + "/reports", ec)) {
        if (entry.path().extension() != ".jsonl") continue;
        std::ifstream file(entry.path());
        std::string line;
        std::size_t n = 0;
        while (std::getline(file, line) && !file.eof()) ++n;
        server_lines_[entry.path().stem().string()] = n;
    }
}

// Reads the file from its start on each call and relies on the count in server_lines_ to skip what
// was taken before. A file that does not exist yet reads as no lines.
void Reports::read_server_reports(const std::string& name) {
    const char* dir = std::getenv("TAVRO_TEST_DIR");
    if (!dir) return;
    std::ifstream file(std::string(dir) + "/reports/" + name + ".jsonl");
    std::string line;
    std::size_t n = 0;
    // A name not seen by the constructor starts at 0 here, so its whole file counts as new.
    auto& taken = server_lines_[name];
    // A line is complete once its newline is there; the server writes each one whole.
    while (std::getline(file, line) && !file.eof()) {
        // With 2 lines taken and 3 in the file, n reaches 3 on the last one, which alone is added,
        // and taken becomes 3. A repeated call then adds nothing.
        if (++n > taken) {
            values_[name].push_back(line);
            taken = n;
        }
    }
}

// The values stay stored after they are returned, so asking again for the same name gives the same
// first values, not the next ones.
std::vector<std::string> Reports::wait(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        read_server_reports(name);
        // The file is read before the deadline is looked at, so even a timeout of zero sees what
        // has already arrived.
        if (values_[name].size() >= count || std::chrono::steady_clock::now() >= until) break;
        // add() wakes this at once, but a line written by the server process signals nothing, so
        // the wait is cut into 50 ms slices to look at the file again.
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
    auto v = values_[name];
    if (v.size() > count) v.resize(count);
    return v;
}

std::string Reports::first(const std::string& name) { return nth(name, 0); }

// Index 2 waits for 3 values. The size check afterwards tells a timeout, which returns fewer, from
// success.
std::string Reports::nth(const std::string& name, std::size_t index) {
    auto v = wait(name, index + 1);
    return v.size() > index ? v[index] : std::string("<none>");
}

std::vector<std::string> Reports::now(const std::string& name) {
    std::lock_guard lock(mu_);
    read_server_reports(name);
    return values_[name];
}

// Keys under the report prefix are messages, not files: they are split into name and value,
// stored, and answered with a stub image. Other keys are logged under "asset" and looked up
// exactly as given, leading slash included.
std::optional<std::vector<std::uint8_t>> TestAssets::get(std::string_view key) const {
    constexpr std::string_view report = "/__report/";
    if (key.starts_with(report)) {
        key.remove_prefix(report.size());
        // Without a second slash the whole rest is the name and the value is empty.
        auto slash = key.find('/');
        std::string name(key.substr(0, slash));
        std::string b64(slash == std::string_view::npos ? "" : key.substr(slash + 1));
        // Undoes the two replacements made by report_script, since GLib decodes the standard
        // alphabet with '+' and '/'.
        for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
        gsize len = 0;
        guchar* raw = g_base64_decode(b64.c_str(), &len);
        // The decoded length is passed on because the value may hold zero bytes, where a plain C
        // string would end.
        reports_.add(name, std::string(reinterpret_cast<char*>(raw), len));
        g_free(raw);
        // Only the six signature bytes of a GIF: the value has arrived with the request itself, so
        // the picture need not be drawable.
        static constexpr std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a'};
        return std::vector<std::uint8_t>(std::begin(gif), std::end(gif));
    }
    reports_.add("asset", std::string(key));  // every asset the scheme was asked for
    auto it = files_.find(std::string(key));
    if (it == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
}

void TestAssets::iterate(const std::function<void(std::string_view, std::string_view)>& fn) const {
    for (const auto& [k, v] : files_) fn(k, v);
}

// make_context grants each of these keys, so a test that calls a built-in command missing from
// this list has to pass it in its own command list.
std::vector<std::string> builtin_keys() {
    return {"plugin:app|name",           "plugin:app|version",     "plugin:app|identifier",
            "plugin:app|weft_version",   "plugin:event|listen",    "plugin:event|unlisten",
            "plugin:event|emit",         "plugin:event|emit_to",   "plugin:window|is_maximized",
            "plugin:window|title",       "plugin:window|is_visible", "plugin:webview|get_all_webviews",
            "plugin:path|join",          "plugin:path|dirname",    "plugin:path|basename",
            "plugin:path|extname",       "plugin:path|normalize",  "plugin:path|is_absolute",
            "plugin:path|resolve",       "plugin:path|resolve_directory", "plugin:window|inner_size",
            "plugin:window|get_all_windows", "plugin:window|internal_toggle_maximize",
            "plugin:window|activity_name", "plugin:webview|webview_size", "plugin:webview|internal_toggle_devtools",
            "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba",
            "plugin:image|size", "plugin:resources|close",
            "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
            "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
            "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
            "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
            "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
            "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
            "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
            "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
            "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
            "plugin:tray|set_tooltip", "plugin:tray|set_visible"};
}

// The context keeps a reference to `reports` through its assets, so the caller declares the
// Reports first and keeps it until run_app has returned.
weft::Context make_context(std::map<std::string, std::string> files, Reports& reports,
                           const std::vector<std::string>& commands) {
    weft::Context ctx;
    ctx.config.product_name = "Weft-test";
    ctx.config.version = "1.2.3";
    ctx.config.identifier = "io.weft.test";
    ctx.package.name = "Weft-test";
    ctx.package.version = *weft::SemVer::parse("1.2.3");
    ctx.assets = std::make_unique<TestAssets>(std::move(files), reports);
    ctx.page_api_scripts = {weft::page_api_script()};
    ctx.authority.has_app_manifest = true;
    // Builds a fresh pair of grants per command: one for local pages, one for https pages on the
    // panel host. Both carry the same window patterns, so a page in a window labelled "other"
    // matches neither.
    auto grants = [] {
        std::vector<weft::acl::CommandGrant> out;
        std::vector<weft::acl::LabelPattern> windows{weft::acl::LabelPattern("main"), weft::acl::LabelPattern("granted-*")};
        weft::acl::CommandGrant local;
        local.local = true;
        local.windows = windows;
        out.push_back(local);
        weft::acl::CommandGrant remote;
        remote.remote = *weft::acl::UrlPattern::compile("https", panel_host);
        remote.windows = windows;
        out.push_back(remote);
        return out;
    };
    for (const auto& c : commands) ctx.authority.allowed[c] = grants();
    // A command also named in `commands` is simply assigned the same grants again.
    for (const auto& c : builtin_keys()) ctx.authority.allowed[c] = grants();
    return ctx;
}

// btoa takes only characters up to 255, so the text is first turned into UTF-8 bytes. '/' must be
// replaced because get() splits the name from the value at a slash. The images are kept in an
// array so that they stay referenced while they load.
std::string report_script() {
    return R"(<script>
function report(name, value) {
  const img = new Image();
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  const b64 = btoa(unescape(encodeURIComponent(text))).replace(/\+/g, '-').replace(/\//g, '_');
  img.src = 'weft://localhost/__report/' + name + '/' + b64;
  (window.__reports = window.__reports || []).push(img);
}
</script>)";
}

// Setup starts the worker, run() holds this thread until the application exits, and the worker is
// joined before returning. The body must not be run on the loop's thread, where its waits would
// stop the page it waits for.
int run_app(weft::Context context, weft::InvokeHandler handler, const std::function<void(weft::App&)>& body) {
    std::thread worker;
    weft::Builder builder;
    builder.keep_process_at_exit();  // a test's leftover work must not end the binary with its results
    builder.invoke_handler(std::move(handler));
    builder.setup([&](weft::App& app) -> weft::Status {
        // The app handle is copied into the thread, while the body is held by reference, which
        // stays valid because run_app joins the thread before it returns.
        worker = std::thread([app, &body]() mutable {
            // An exception here would end the whole binary; it fails this test only.
            try {
                body(app);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the test body threw: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "the test body threw";
            }
            // Reached after a normal return, a failed ASSERT (which only returns from the body)
            // and a caught exception alike; without it run() would go on and the test would hang.
            app.exit(0);
        });
        return {};
    });
    auto result = builder.run(std::move(context));
    // The thread was never started if the run failed before setup, hence the check. A std::thread
    // destroyed while still joinable terminates the process.
    if (worker.joinable()) worker.join();
    return result ? *result : -1;
}

bool have_test_server() { return std::getenv("TAVRO_TEST_DIR") != nullptr; }

// Starts the script on the main thread and waits for its promise on the calling one. The
// completion callback needs a turning main loop, so calling this on the loop's own thread would
// only run into the timeout.
std::string run_in_bridge_world(weft::WebviewWindow& window, const std::string& body) {
    auto done = std::make_shared<std::promise<std::string>>();
    auto answer = done->get_future();
    auto impl = window.impl();
    auto started = weft::run_on_main([&] {
        // A heap-held share of the promise travels through the C callback's data pointer. It keeps
        // the promise alive when the script finishes after the 60 second wait has given up.
        auto* keep = new std::shared_ptr<std::promise<std::string>>(done);
        webkit_web_view_call_async_javascript_function(
            impl->webview, body.c_str(), gssize(body.size()), nullptr, weft::gtk::bridge_world, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                // Takes over the heap-held share, so both ways out of the callback release it.
                std::unique_ptr<std::shared_ptr<std::promise<std::string>>> p(
                    static_cast<std::shared_ptr<std::promise<std::string>>*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
                if (!value) {
                    (*p)->set_value(std::string("error:") + (error ? error->message : "?"));
                    if (error) g_error_free(error);
                    return;
                }
                char* text = jsc_value_to_string(value);
                (*p)->set_value(text ? text : "");
                g_free(text);
                g_object_unref(value);
            },
            keep);
    });
    if (!started) return "error:" + started.error();
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return "error:timed out";
    return answer.get();
}

// An empty answer and one starting with "error:" both mean "not yet", so a body must not use that
// prefix for a real result. The deadline is checked between attempts, and one attempt can itself
// wait up to 60 seconds.
std::string poll_bridge_world(weft::WebviewWindow& window, const std::string& body, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        auto text = run_in_bridge_world(window, body);
        if (!text.empty() && !text.starts_with("error:")) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

std::string document_key(weft::WebviewWindow& window) {
    std::string key;
    auto impl = window.impl();
    (void)weft::run_on_main([&] { key = impl->page.key; });
    return key;
}

}  // namespace weft_test
