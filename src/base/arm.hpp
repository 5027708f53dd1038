// What every group's arms stand on: the arm kit of the framework, the panel value and its gate,
// the own-page check and the state guard.
#pragma once

#include <weft/arm.hpp>
#include <weft/invoke.hpp>

#include "base/own_page.hpp"
#include "base/panel.hpp"
#include "base/state_guard.hpp"

namespace tavro {

// An arm takes the request and answers it exactly once, now (sync) or later (spawned).
using Arm = void (*)(weft::Request&& request);

}  // namespace tavro
