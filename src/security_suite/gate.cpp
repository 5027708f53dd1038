#include "security_suite/suite.hpp"

namespace tavro::security_suite {

weft::Status require_security_suite_app(const weft::App& app) { return gate(app, kPanelPath, kRefusal); }

}  // namespace tavro::security_suite
