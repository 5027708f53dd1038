// The two command-line modes: report the state, or sign out.
#include <algorithm>
#include <cstdio>

#include "shared_signin/signin.hpp"

namespace tavro::shared_signin {
namespace {

void print(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace

// Answers nothing when neither switch is among the arguments, so the caller can go on with a
// normal start; otherwise the value is the exit code.
std::optional<int> run_command_line_mode(const SigninConfig& config, const std::vector<std::string>& args) {
    auto given = [&](std::string_view s) { return std::find(args.begin(), args.end(), s) != args.end(); };
    bool state = given("--tavro-signin-state");
    bool signout = given("--tavro-signout");
    if (!state && !signout) return std::nullopt;
    // Both modes work whatever TAVRO_SHARED_SIGNIN says.
    auto ctx = make_signin_ctx(config);
    // State is tested first, so with both switches given it is only reported and nobody is signed
    // out.
    if (state) {
        // Only a readable, valid record counts: a store error prints "signed out" too, still with
        // code 0.
        bool signed_in = std::holds_alternative<SharedRecord>(read_shared_record(ctx.ids));
        print(stdout, std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n");
        return 0;
    }
    auto result = shared_signout(ctx);
    // Finding no record is not a failure; that ends below with code 0.
    if (!result) {
        print(stderr, "shared sign-in: sign-out failed (" + result.error().word() + ")\n");
        return 2;
    }
    print(stdout, std::string("shared sign-in: signed out (") + (*result ? "record removed" : "no record") + ")\n");
    return 0;
}

}  // namespace tavro::shared_signin
