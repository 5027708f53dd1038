// One row of the dispatch table: a command name and the arm that serves it.
#pragma once

#include <string_view>

#include <weft/invoke.hpp>

namespace tavro {

// An arm takes the request and answers it exactly once, now (sync) or later (spawned).
using Arm = void (*)(weft::Request&& request);

struct CommandRow {
    std::string_view name;
    Arm arm;  // nullptr while the command's group is not built: the name is then not handled
};

// Runs `body` on the runtime's workers with the request moved into it (spawned arms).
template <class F>
void spawn_arm(weft::Request&& request, F body) {
    auto& runtime = request.app.runtime();
    runtime.spawn([req = std::move(request), body = std::move(body)]() mutable { body(std::move(req)); });
}

}  // namespace tavro
