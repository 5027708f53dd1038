// Runs the web-platform URL test table: every case, expected failures included.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <url/url.hpp>

namespace {

using nlohmann::json;
using tavro::url::Url;

// Cases this parser is known to get wrong, keyed by input and base, with the reason.
const std::map<std::pair<std::string, std::string>, std::string> kKnownFailures = {
};

std::string host_getter(const Url& u) {
    if (!u.host()) return "";
    std::string h(*u.host());
    if (u.port()) h += ":" + std::to_string(*u.port());
    return h;
}

// Compares one parsed URL with the expected object; returns what differs ("" when all match).
std::string differences(const Url& u, const json& want) {
    const std::map<std::string, std::string> got = {
        {"href", u.href()},
        {"protocol", std::string(u.scheme()) + ":"},
        {"username", std::string(u.username())},
        {"password", std::string(u.password())},
        {"host", host_getter(u)},
        {"hostname", std::string(u.host().value_or(""))},
        {"port", u.port() ? std::to_string(*u.port()) : ""},
        {"pathname", std::string(u.pathname())},
        {"search", u.search()},
        {"hash", u.hash()},
        {"origin", u.origin()},
    };
    std::string out;
    for (const auto& [key, value] : got) {
        if (!want.contains(key)) continue;
        const auto expected = want[key].get<std::string>();
        if (expected != value) out += "  " + key + ": got \"" + value + "\", want \"" + expected + "\"\n";
    }
    return out;
}

TEST(UrlTable, MatchesTheWebPlatformTable) {
    std::ifstream file(TAVRO_URL_TESTDATA);
    ASSERT_TRUE(file) << "cannot open " << TAVRO_URL_TESTDATA;
    const json table = json::parse(file);

    int cases = 0, passed = 0, known = 0;
    for (const json& t : table) {
        if (!t.is_object()) continue;  // comments
        ++cases;
        const std::string input = t["input"].get<std::string>();
        const std::string base_text = t["base"].is_null() ? std::string("<null>") : t["base"].get<std::string>();
        const bool want_failure = t.value("failure", false);

        std::optional<Url> base;
        if (!t["base"].is_null()) base = tavro::url::parse(t["base"].get<std::string>());
        std::optional<Url> url;
        if (t["base"].is_null() || base) url = tavro::url::parse(input, base ? &*base : nullptr);

        std::string problem;
        if (want_failure && url)
            problem = "  parsed as \"" + url->href() + "\", want failure\n";
        else if (!want_failure && !url)
            problem = "  failed, want \"" + t["href"].get<std::string>() + "\"\n";
        else if (url)
            problem = differences(*url, t);

        const auto listed = kKnownFailures.find({input, base_text});
        if (problem.empty()) {
            ++passed;
            if (listed != kKnownFailures.end())
                ADD_FAILURE() << "listed as failing but passes now; remove it: " << input;
        } else if (listed != kKnownFailures.end()) {
            ++known;
        } else {
            ADD_FAILURE() << "input \"" << input << "\" base \"" << base_text << "\"\n" << problem;
        }
    }
    std::cout << "[ table    ] " << passed << " of " << cases << " cases pass, " << known
              << " known failures listed\n";
    EXPECT_EQ(known, static_cast<int>(kKnownFailures.size())) << "a listed case is missing from the table";
    EXPECT_EQ(passed + known, cases);
}

}  // namespace
