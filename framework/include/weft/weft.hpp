// The whole public interface of the framework.
#pragma once

#include "weft/acl.hpp"
#include "weft/app.hpp"
#include "weft/context.hpp"
#include "weft/invoke.hpp"
#include "weft/result.hpp"
#include "weft/runtime.hpp"
#include "weft/window.hpp"
