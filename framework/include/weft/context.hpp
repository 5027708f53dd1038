// The application context: the build-time description an application hands to the framework.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/acl.hpp"
#include "weft/globals.hpp"

namespace weft {

class App;

// Serves the application's embedded files to the asset scheme.
class AssetProvider {
public:
    virtual ~AssetProvider() = default;
    virtual void setup(App& app) { (void)app; }
    // Decompressed bytes of the file at `key` ("/splash.html"), or nothing.
    virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
    // Every key with its bytes as stored, in table order.
    virtual void iterate(const std::function<void(std::string_view key, std::string_view stored)>& fn) const = 0;
    // Content-policy hashes for a page.
    virtual std::vector<std::string> csp_hashes(std::string_view page_key) const {
        (void)page_key;
        return {};
    }
};

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
    static Result<SemVer> parse(std::string_view text);
    std::string to_string() const;  // "1.0.0", "1.0.0-rc.1+build.5"
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

struct ProductConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> publisher;  // unset in our builds
    bool page_api = true;                  // publish the page API object on every page
    bool developer_tools = false;          // webviews get the inspector (debug builds)
    std::string frontend_dir;              // build-machine folder; not read at run time
    std::vector<std::string> bundle_icons;
    std::map<std::string, std::string> plugin_settings;
};

struct Icon {
    std::uint32_t width = 0, height = 0;
    std::string_view rgba;  // width * height * 4 bytes, rows from the top
};

struct Context {
    ProductConfig config;
    std::unique_ptr<AssetProvider> assets;
    Icon default_icon;
    PackageInfo package;
    acl::Authority authority;
    std::vector<std::string_view> page_api_scripts;
};

// The framework's own page API script (publishes the page API object).
std::string_view page_api_script();

// The framework's name and version, as the framework-version query answers.
inline constexpr std::string_view framework_name = "weft";
inline constexpr std::string_view framework_version = "0.1.0";

}  // namespace weft
