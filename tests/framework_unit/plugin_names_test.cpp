// One list of names: every command a built-in plugin serves, and every built-in call the page API
// object makes, is named in that plugin's manifest.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <weft/plugin_manifests.hpp>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::map<std::string, std::set<std::string>> manifest_commands() {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& p : weft::builtin_plugin_commands())
        out[std::string(p.plugin)].insert(p.commands.begin(), p.commands.end());
    return out;
}

TEST(PluginNames, EveryServedCommandIsInItsManifest) {
    const auto manifests = manifest_commands();
    const std::regex compared(R"(\b(?:c|command) == "([a-z_]+)\")");
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(WEFT_SOURCE_DIR) / "gtk")) {
        const std::string file = entry.path().filename().string();
        std::smatch m;
        if (!std::regex_match(file, m, std::regex(R"(plugin_([a-z]+)(?:_[a-z]+)?\.cpp)"))) continue;
        const auto manifest = manifests.find(m[1].str());
        ASSERT_NE(manifest, manifests.end()) << file << " serves a plugin without a manifest";
        const std::string text = read(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), compared), end; it != end; ++it, ++seen)
            EXPECT_TRUE(manifest->second.count((*it)[1].str())) << file << ": " << (*it)[1].str();
    }
    EXPECT_GT(seen, 80u);  // the pattern still finds the plugins' commands
}

TEST(PluginNames, EveryPageApiCallIsInItsManifest) {
    const auto manifests = manifest_commands();
    const std::string js = read(fs::path(WEFT_SOURCE_DIR) / "js" / "page_api.js");
    std::set<std::pair<std::string, std::string>> calls;
    // Direct calls: plugin('menu', 'new', ...).
    const std::regex direct(R"(plugin\('([a-z]+)', '([a-z_]+)')");
    for (std::sregex_iterator it(js.begin(), js.end(), direct), end; it != end; ++it)
        calls.emplace((*it)[1].str(), (*it)[2].str());
    // A class's helper, q(cmd, ...) { return plugin('window', cmd, ...) }, and its calls .q('title').
    const std::regex helper(R"((\w+)\(cmd[^)]*\)\s*\{\s*return plugin\('([a-z]+)', cmd)");
    for (std::sregex_iterator it(js.begin(), js.end(), helper), end; it != end; ++it) {
        const std::regex use("\\." + (*it)[1].str() + R"(\('([a-z_]+)')");
        for (std::sregex_iterator u(js.begin(), js.end(), use), uend; u != uend; ++u)
            calls.emplace((*it)[2].str(), (*u)[1].str());
    }
    EXPECT_GT(calls.size(), 80u);  // the patterns still find the calls
    for (const auto& [plugin, command] : calls) {
        const auto manifest = manifests.find(plugin);
        ASSERT_NE(manifest, manifests.end()) << plugin;
        EXPECT_TRUE(manifest->second.count(command)) << "plugin:" << plugin << "|" << command;
    }
}

}  // namespace
