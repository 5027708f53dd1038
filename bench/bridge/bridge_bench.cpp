// Page -> native -> page through the weft bridge with every check on, alternated with the same
// measurement over a bare script-message handler in the page's own world:
//   round trip   10,000 sequential calls; the time between the arrivals of consecutive calls (native)
//   in flight    100,000 calls with 100 outstanding; each block timed by the page from its start to
//                its last answer, as calls per second
//   2 MiB text   sequential calls carrying a 2 MiB string argument; MB/s from the arrival intervals
// Each block of one side runs next to the same block of the other: the ratios of those pairs are
// printed too (median and quartiles), so drift of the machine between blocks cancels out.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include <weft/weft.hpp>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t big_size = 2 * 1024 * 1024;
// Each measurement alternates blocks of calls between the two sides, so drift hits both alike.
struct Plan {
    int blocks, per_block;
};
constexpr Plan plans[3] = {{40, 250}, {20, 5000}, {10, 6}};

// The same driver for both pages: run(phase) then report done through `send`.
const char* driver = R"(
const big = 'y'.repeat(2 * 1024 * 1024);
async function run(phase, count) {
  const start = performance.now();
  if (phase === 0) { for (let i = 0; i < count; i++) await send(0, null); }
  if (phase === 1) {
    let next = 0;
    const worker = async () => { while (next < count) { next++; await send(1, null); } };
    await Promise.all(Array.from({ length: 100 }, worker));
  }
  if (phase === 2) { for (let i = 0; i < count; i++) await send(2, big); }
  await send(9, String(performance.now() - start));
}
)";

const char* weft_page = R"(<script>
const send = (p, s) => weft.core.invoke('bench', { p, s });
weft.event.listen('bench-run', (e) => run(e.payload.phase, e.payload.count));
</script>)";

const char* bare_page = R"(<script>
const send = (p, s) => window.webkit.messageHandlers.bare.postMessage(s === null ? String(p) : p + s);
</script>)";

struct Phase {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Clock::time_point> arrivals;
    double elapsed_ms = 0;  // the page's time for the block, from its start to its last answer
    bool done = false;

    void arrive(int phase, double page_ms = 0) {
        auto now = Clock::now();
        std::lock_guard lock(mu);
        if (phase == 9) {
            elapsed_ms = page_ms;
            done = true;
            cv.notify_all();
        } else {
            arrivals.push_back(now);
        }
    }
    std::pair<std::vector<Clock::time_point>, double> wait() {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return done; });
        done = false;
        return {std::exchange(arrivals, {}), elapsed_ms};
    }
};

Phase weft_phase, bare_phase;

class Assets : public weft::AssetProvider {
public:
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
        std::string page;
        if (key == "/weft.html") page = std::string(weft_page) + "<script>" + driver + "</script>";
        if (key == "/bare.html") page = std::string(bare_page) + "<script>" + driver + "</script>";
        if (page.empty()) return std::nullopt;
        return std::vector<std::uint8_t>(page.begin(), page.end());
    }
    void iterate(const std::function<void(std::string_view, std::string_view)>&) const override {}
};

weft::Context make_context() {
    weft::Context ctx;
    ctx.config.identifier = "io.weft.bench";
    ctx.assets = std::make_unique<Assets>();
    ctx.page_api_scripts = {weft::page_api_script()};
    ctx.authority.has_app_manifest = true;
    weft::acl::CommandGrant local;
    local.local = true;
    local.windows = {weft::acl::LabelPattern("main")};
    for (const char* key : {"bench", "plugin:event|listen"}) ctx.authority.allowed[key] = {local};
    return ctx;
}

bool handler(weft::Request&& req) {
    if (req.name != "bench") return false;
    auto p = weft::arg_u32(req, "p");
    auto s = weft::arg_opt_string(req, "s");
    if (!p || !s) return req.resolver.reject("bad bench call"), true;
    weft_phase.arrive(int(*p), *p == 9 && *s ? std::atof((*s)->c_str()) : 0);
    req.resolver.resolve(nullptr);
    return true;
}

gboolean on_bare(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    // The bare floor: read the message as the bridge does, answer a short string at once.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    int phase = size ? text[0] - '0' : -1;
    const double page_ms = phase == 9 ? std::atof(std::string(text + 1, size - 1).c_str()) : 0;
    g_bytes_unref(bytes);
    bare_phase.arrive(phase, page_ms);
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "o null");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

WebKitWebView* bare_view = nullptr;

void make_bare_view(weft::App& app) {
    (void)weft::run_on_main([&] {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
        g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_bare), nullptr);
        bare_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
        GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(win), 800, 600);
        gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(bare_view));
        gtk_widget_show_all(win);
        // Same scheme handler and page source as the weft page, from its own web context.
        WebKitWebContext* ctx = webkit_web_view_get_context(bare_view);
        webkit_web_context_register_uri_scheme(
            ctx, "bench",
            [](WebKitURISchemeRequest* r, gpointer) {
                std::string page = std::string(bare_page) + "<script>" + driver + "</script>";
                GInputStream* s = g_memory_input_stream_new_from_data(g_strdup(page.c_str()), -1, g_free);
                webkit_uri_scheme_request_finish(r, s, -1, "text/html");
                g_object_unref(s);
            },
            nullptr, nullptr);
        webkit_web_view_load_uri(bare_view, "bench://localhost/bare.html");
    });
    (void)app;
}

struct Samples {
    std::vector<double> intervals_us;  // between consecutive arrivals within a block
    std::vector<double> block_mean_us;  // each block's mean interval (NaN for a block without two calls)
    std::vector<double> block_rates;    // calls per second of each block, from its start to its last answer
    std::size_t calls = 0;
};

std::pair<std::vector<Clock::time_point>, double> run_block(int side, int phase, int count, weft::App& app) {
    if (side == 0) {
        app.emit("bench-run", weft::Json{{"phase", phase}, {"count", count}});
        return weft_phase.wait();
    }
    (void)weft::run_on_main([&] {
        std::string script = "run(" + std::to_string(phase) + "," + std::to_string(count) + ")";
        webkit_web_view_evaluate_javascript(bare_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    return bare_phase.wait();
}

void measure(int phase, weft::App& app, Samples (&out)[2]) {
    for (int b = 0; b < plans[phase].blocks; ++b) {
        for (int k = 0; k < 2; ++k) {
            const int side = (b + k) % 2;  // who goes first alternates too
            auto [t, page_ms] = run_block(side, phase, plans[phase].per_block, app);
            out[side].block_rates.push_back(page_ms > 0 ? double(plans[phase].per_block) / (page_ms / 1000.0) : NAN);
            if (t.size() < 2) {
                out[side].block_mean_us.push_back(NAN);
                continue;
            }
            double sum = 0;
            for (std::size_t i = 1; i < t.size(); ++i) {
                const double us = std::chrono::duration<double, std::micro>(t[i] - t[i - 1]).count();
                out[side].intervals_us.push_back(us);
                sum += us;
            }
            out[side].block_mean_us.push_back(sum / double(t.size() - 1));
            out[side].calls += t.size() - 1;
        }
    }
}

double percentile(std::vector<double> v, double q) {
    std::erase_if(v, [](double x) { return !std::isfinite(x); });
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
}

// The ratios weft / bare of the blocks that ran side by side: median, first and third quartile.
struct Paired {
    double median, q1, q3;
    std::size_t n;
};
Paired paired(const std::vector<double>& weft, const std::vector<double>& bare) {
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(weft.size(), bare.size()); ++i)
        if (std::isfinite(weft[i]) && std::isfinite(bare[i]) && bare[i] > 0) r.push_back(weft[i] / bare[i]);
    return {percentile(r, 0.5), percentile(r, 0.25), percentile(r, 0.75), r.size()};
}

double mean(const std::vector<double>& v) { return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

void report(weft::App& app) {
    Samples rtt[2], flight[2], big[2];
    measure(0, app, rtt);
    measure(1, app, flight);
    measure(2, app, big);
    const char* names[2] = {"weft", "bare"};
    double f[2][6];
    for (int s = 0; s < 2; ++s) {
        f[s][0] = mean(rtt[s].intervals_us);
        f[s][1] = percentile(rtt[s].intervals_us, 0.5);
        f[s][2] = percentile(rtt[s].intervals_us, 0.99);
        f[s][3] = percentile(flight[s].block_rates, 0.5);
        f[s][4] = double(big_size) / 1e6 / (percentile(big[s].intervals_us, 0.5) / 1e6);
        f[s][5] = double(rtt[s].intervals_us.size());
    }
    std::printf("%-6s %10s %10s %10s %10s %9s %8s\n", "side", "mean us", "median us", "p99 us", "calls/s", "MB/s", "samples");
    for (int s = 0; s < 2; ++s)
        std::printf("%-6s %10.1f %10.1f %10.1f %10.0f %9.1f %8.0f\n", names[s], f[s][0], f[s][1], f[s][2], f[s][3], f[s][4], f[s][5]);
    std::printf("%-6s %9.2fx %9.2fx %9.2fx %9.2fx %8.2fx\n", "ratio", f[0][0] / f[1][0], f[0][1] / f[1][1], f[0][2] / f[1][2],
                f[0][3] / f[1][3], f[0][4] / f[1][4]);
    const Paired rt = paired(rtt[0].block_mean_us, rtt[1].block_mean_us);
    const Paired fl = paired(flight[0].block_rates, flight[1].block_rates);
    const Paired mb = paired(big[1].block_mean_us, big[0].block_mean_us);  // rate: the inverse of the interval
    std::printf("\npaired per-block ratios, weft against bare: median [first, third quartile] over n pairs\n");
    std::printf("  round trip, mean interval            %5.2fx [%.2f, %.2f] n=%zu\n", rt.median, rt.q1, rt.q3, rt.n);
    std::printf("  100 in flight, calls/s start to last %5.2fx [%.2f, %.2f] n=%zu\n", fl.median, fl.q1, fl.q3, fl.n);
    std::printf("  2 MiB text, MB/s                     %5.2fx [%.2f, %.2f] n=%zu\n", mb.median, mb.q1, mb.q3, mb.n);
    std::fflush(stdout);
}

}  // namespace

int main() {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    std::thread driver_thread;
    weft::Builder builder;
    builder.invoke_handler(handler);
    builder.setup([&](weft::App& app) -> weft::Status {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("weft.html");
        auto w = app.build_window(spec);
        if (!w) return weft::fail(w.error());
        driver_thread = std::thread([app]() mutable {
            make_bare_view(app);
            std::this_thread::sleep_for(std::chrono::seconds(2));  // both pages loaded and listening
            report(app);
            app.exit(0);
        });
        return {};
    });
    auto code = builder.run(make_context());
    if (driver_thread.joinable()) driver_thread.join();
    return code ? *code : 1;
}
