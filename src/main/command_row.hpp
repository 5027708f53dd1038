// One row of the dispatch table: a command name and the arm that serves it.
#pragma once

#include <string_view>

#include "base/arm.hpp"

namespace tavro {

struct CommandRow {
    std::string_view name;
    Arm arm;  // nullptr while the command's group is not built: the name is then not handled
};

}  // namespace tavro
