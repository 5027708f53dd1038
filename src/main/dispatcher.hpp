// The command dispatcher: every page command that passed the permission check reaches its arm here.
#pragma once

#include <span>

#include <weft/invoke.hpp>

#include "main/command_row.hpp"

namespace tavro {

// The fixed table of command names and their arms.
std::span<const CommandRow> dispatch_table();

// Answers true when the name is in the table and its arm has taken the request.
bool invoke_handler(weft::Request&& request);

}  // namespace tavro
