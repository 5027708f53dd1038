// The asset scheme serves the application's own pages: their own requests, and the loads the
// framework starts into it; a page of another origin reaches none of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// Declines every request, since these tests are about asset loads and not about calls.
bool no_commands(weft::Request&&) { return false; }

// Searches the asset paths recorded so far, keyed with their leading slash. A false result says
// nothing about later requests, so ask only after a report shows the page has finished trying.
bool asked_for(Reports& reports, const std::string& key) {
    auto asked = reports.now("asset");
    return std::find(asked.begin(), asked.end(), key) != asked.end();
}

}  // namespace

TEST(AssetScheme, OwnPagesReadTheirAssets) {
    Reports reports;
    // One file is fetched by relative name and by full address in cors mode. Both must succeed to
    // give "other|other"; if either fails, the report is "failed".
    const std::string page = report_script() + R"(<script>
Promise.all([fetch('other.txt').then((r) => r.text()), fetch('weft://localhost/other.txt', { mode: 'cors' }).then((r) => r.text())])
  .then((t) => report('own', t.join('|')), (e) => report('own', 'failed'));
</script>)";
    auto ctx = make_context({{"/own.html", page}, {"/other.txt", "other"}}, reports, {});
    run_app(std::move(ctx), no_commands, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("own.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("own"), "other|other");
    });
}

TEST(AssetScheme, PageOfAnotherOriginReachesNoAsset) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    // The page reports its own address as soon as its script runs, so a "secret" report proves
    // that it loaded.
    auto ctx = make_context({{"/secret.html", report_script() + "<script>report('secret', location.href)</script>"},
                             {"/secret.png", "not really"}},
                            reports, {});
    run_app(std::move(ctx), no_commands, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        const std::string probe = std::string("https://") + panel_host +
                                  "/fw/asset_probe.html?page=weft://localhost/secret.html&image=weft://localhost/secret.png";
        spec.url = probe;
        auto win = app.build_window(spec);
        ASSERT_TRUE(win.has_value());
        EXPECT_EQ(reports.first("asset_probe"), R"({"fetch":"failed","image":"failed"})");
        EXPECT_EQ(reports.first("asset_nav"), "stayed " + probe);
        EXPECT_EQ(win->url().value_or(""), probe);
        // These checks for absence come after both probe reports; made earlier, they could pass
        // before the page had tried anything.
        EXPECT_FALSE(asked_for(reports, "/secret.html"));
        EXPECT_FALSE(asked_for(reports, "/secret.png"));
        EXPECT_TRUE(reports.now("secret").empty());

        // The framework's own load into the scheme goes ahead from the same page.
        ASSERT_TRUE(win->navigate(weft::app_url("secret.html")).has_value());
        // The same page now loads and is recorded, so its absence above was not due to a missing
        // asset or a silent recorder.
        EXPECT_EQ(reports.first("secret"), "weft://localhost/secret.html");
        EXPECT_TRUE(asked_for(reports, "/secret.html"));
    });
}
