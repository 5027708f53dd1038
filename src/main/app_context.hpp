// The application context: product data, assets, icon and permissions handed to the framework.
#pragma once

#include <memory>

#include <weft/context.hpp>

namespace tavro {

// Builds the context once per process around the embedded asset table. The data is fixed, so
// building cannot fail on it; should a fixed datum not parse (a pattern, the version), it throws
// std::runtime_error, which start-up turns into exit code 101.
weft::Context build_app_context(std::unique_ptr<weft::AssetProvider> assets);

}  // namespace tavro
