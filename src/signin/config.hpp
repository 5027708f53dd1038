// This build's identity of the shared sign-in (credential-store service and web-service base).
#pragma once

#include <shared_signin/signin.hpp>

namespace tavro::signin {

shared_signin::SigninConfig signin_config();

}  // namespace tavro::signin
