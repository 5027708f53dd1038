// Context, switch and log line of the shared sign-in.
#include <cstdio>
#include <cstdlib>

#include "shared_signin/signin.hpp"
#include "shared_signin/text.hpp"

namespace tavro::shared_signin {

SigninCtx make_signin_ctx(const SigninConfig& config) {
    return SigninCtx{CredentialIds{config.service, "shared"}, signin_http_client(), signin_dir(),
                     std::chrono::milliseconds(3000), config.base};
}

// Only "0", with or without surrounding space, turns the mode off: " 0 " gives false, while unset,
// empty, "00" or invalid UTF-8 gives true.
bool shared_signin_start_mode() {
    const char* value = std::getenv("TAVRO_SHARED_SIGNIN");
    if (!value || !is_valid_utf8(value)) return true;
    return trim_unicode_space(value) != "0";
}

// Builds the whole line first so it goes out in a single fwrite, then flushes.
void signin_log(std::string_view message) {
    std::string line = "[tavro-signin] ";
    line.append(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tavro::shared_signin
