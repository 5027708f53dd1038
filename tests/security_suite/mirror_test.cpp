// The signature-mirror probe with curl against the test server's "/clamav".
#include <gtest/gtest.h>

#include <tavro/product.hpp>

#include "platform/process.hpp"
#include "security_suite/mirror.hpp"
#include "support/stand_ins.hpp"

namespace {

using namespace tavro::security_suite;
using weft::Json;

const std::string kBase = "https://" + std::string(tavro::product::panel_host);

// Scripts the test server's reply to "/clamav".
void script_mirror(int status) {
    const std::string body = Json{{"/clamav", {{"status", status}, {"body", "mirror\n"}}}}.dump();
    auto r = tavro::platform::run_capture(
        {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--data-binary", body, kBase + "/__control"});
    // A failed ASSERT leaves only this helper, so the calling test goes on and reports its own
    // mismatches too.
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->out, "200") << "the test server is not reachable: run under tests/harness/isolated --server";
}

TEST(AvUpdate, OnlineExactlyWhenTheMirrorAnswers200) {
    EXPECT_EQ(mirror_address(), kBase + "/clamav");
    const Json online = {{"message", "signatures updated"}, {"mirror", mirror_address()}, {"online", true}};
    const Json offline = {{"message", "offline \u2014 last signatures kept"}, {"mirror", mirror_address()},
                          {"online", false}};
    script_mirror(200);
    EXPECT_EQ(av_update(mirror_address()), online);
    script_mirror(503);
    EXPECT_EQ(av_update(mirror_address()), offline);
    // A redirect is judged by its own status: curl is not told to follow it, so 301 counts as
    // offline.
    script_mirror(301);
    EXPECT_EQ(av_update(mirror_address()), offline);
    // No host answers here.
    EXPECT_EQ(av_update("https://unknown.invalid/clamav")["online"], false);
}

TEST(AvUpdate, WithoutCurlTheMirrorIsOffline) {
    tavro::test::StandInPath empty;
    auto r = av_update(mirror_address());
    EXPECT_EQ(r["online"], false);
    EXPECT_EQ(r["message"], "offline \u2014 last signatures kept");
}

TEST(AvUpdate, CurlGetsItsArgumentsEachOnItsOwn) {
    tavro::test::StandInPath bin;
    bin.add("curl", "printf ' 200\\r\\n'");
    EXPECT_EQ(av_update("https://mirror.test/clamav")["online"], true);
    // Comparing the whole log also proves that curl ran once, with a limit of 5 seconds.
    EXPECT_EQ(bin.calls(), (std::vector<std::vector<std::string>>{
                               {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5",
                                "https://mirror.test/clamav"}}));
}

}  // namespace
