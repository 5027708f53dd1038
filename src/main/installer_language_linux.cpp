// Linux keeps no installer language value: the answer of a missing value, without a program run.
#include "main/installer_language.hpp"

namespace tavro {

std::string installer_language() { return ""; }

}  // namespace tavro
