// A real application under test: in-memory assets that also take page reports, a test permission
// authority, and a runner that keeps the GTK loop on the test's thread while the test body runs beside it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <weft/weft.hpp>

namespace weft_test {

// Local pages report by loading weft://localhost/__report/NAME/BASE64URL(VALUE) (report_script does
// it); pages of the test server post to its /__report/NAME, whose reports/NAME.jsonl is read too.
class Reports {
public:
    Reports();  // server reports made before it (by earlier tests) are not its own
    void add(const std::string& name, const std::string& value);
    // The first `count` values of `name`, waited for up to `timeout`; fewer when it ran out.
    std::vector<std::string> wait(const std::string& name, std::size_t count = 1,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<std::string> now(const std::string& name);
    // The first value of `name` (waited for as wait() does), or "<none>" when none came.
    std::string first(const std::string& name);
    // The value at `index` (0 is the first) once that many came, or "<none>" when they did not.
    std::string nth(const std::string& name, std::size_t index);

private:
    void read_server_reports(const std::string& name);  // with mu_ held

    std::mutex mu_;
    std::condition_variable cv_;
    std::map<std::string, std::vector<std::string>> values_;
    std::map<std::string, std::size_t> server_lines_;  // lines of each server file taken so far
};

class TestAssets : public weft::AssetProvider {
public:
    TestAssets(std::map<std::string, std::string> files, Reports& reports) : files_(std::move(files)), reports_(reports) {}
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
    void iterate(const std::function<void(std::string_view, std::string_view)>& fn) const override;

private:
    std::map<std::string, std::string> files_;
    Reports& reports_;
};

inline constexpr const char* panel_host = "panel.tavro.test";

// Grants `commands` to local pages and https pages on the panel host in windows "main" and "granted-*".
weft::Context make_context(std::map<std::string, std::string> files, Reports& reports,
                           const std::vector<std::string>& commands);

// The built-in keys a page of the tests may call.
std::vector<std::string> builtin_keys();

// The reporting helper every test page can include: report(name, value).
std::string report_script();

// Runs the application on this thread; `body` runs on another with the App once setup has run, and
// the application exits when it returns. Answers run()'s exit code (or -1 when it failed to run).
int run_app(weft::Context context, weft::InvokeHandler handler, const std::function<void(weft::App&)>& body);

// True when the test namespace (hosts, test CA, HTTPS test server) is there.
bool have_test_server();

// Runs `body` as an async function in the bridge's own script world of `window`'s top frame (where
// the bridge's private half lives) and answers the text of its result, or "error:" and the message.
std::string run_in_bridge_world(weft::WebviewWindow& window, const std::string& body);

// Runs `body` as run_in_bridge_world does until it answers a non-empty text (a page that cannot
// report through the asset scheme, such as an error page, leaves its result in the DOM for this);
// answers that text, or "" when `timeout` ran out.
std::string poll_bridge_world(weft::WebviewWindow& window, const std::string& body,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The key native holds for `window`'s committed document ("" before its bridge registered one).
std::string document_key(weft::WebviewWindow& window);

}  // namespace weft_test
