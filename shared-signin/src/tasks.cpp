// The blocking bodies of the sign-in page commands.
#include "shared_signin/signin.hpp"
#include "shared_signin/text.hpp"

namespace tavro::shared_signin {
namespace {

// White space alone is blank; text that is not valid UTF-8 is tested untrimmed, so it never is.
bool blank(const std::string& text) {
    return (is_valid_utf8(text) ? trim_unicode_space(text) : std::string_view(text)).empty();
}

// Takes the lock, gets a session from `redeem`, stores it; the lock is released on return.
template <class Redeem>
weft::Result<bool, SigninError> store_session(const SigninCtx& ctx, Redeem redeem) {
    auto lock = acquire_device_lock(ctx.folder, ctx.lock_timeout);
    if (!lock) return weft::fail(SigninError::busy());
    // Runs with the lock held, so the network calls and the store write are one step to other
    // holders of the device lock.
    weft::Result<RedeemedSession, NetError> session = redeem();
    if (!session) return weft::fail(SigninError::from_net(session.error()));
    // The session token itself is not kept.
    auto record = SharedRecord::make(session->user_id, session->refresh_token);
    // A reply whose user id or token breaks the record rules gets the same error as a failed store
    // write.
    if (!record) return weft::fail(SigninError::no_vault());
    if (write_shared_record(ctx.ids, record->to_json())) return weft::fail(SigninError::no_vault());
    return true;
}

// Turns the outcome into one log line and a task result, which carries the error's word on
// failure.
TaskResult finish(std::string_view name, const weft::Result<bool, SigninError>& result) {
    if (!result) {
        signin_log(std::string(name) + ": " + result.error().word());
        return weft::fail(result.error().word());
    }
    signin_log(std::string(name) + ": shared record written");
    return true;
}

}  // namespace

TaskResult signin_mint_task(const SigninCtx& ctx, const std::string& access) {
    // The lambda is called at once, so its early returns still pass through finish and get logged.
    auto result = [&]() -> weft::Result<bool, SigninError> {
        if (blank(access)) return weft::fail(SigninError::other("bad-token"));
        // Minting and redeeming both happen inside the callback, under one hold of the lock; a
        // blank token has already been refused without waiting for it.
        return store_session(ctx, [&]() -> weft::Result<RedeemedSession, NetError> {
            auto ticket = mint_ticket(ctx.client, ctx.base, access);
            if (!ticket) return weft::fail(ticket.error());
            return redeem_session(ctx.client, ctx.base, *ticket);
        });
    }();
    return finish("mint", result);
}

TaskResult signin_adopt_task(const SigninCtx& ctx, const std::string& ticket) {
    auto result = [&]() -> weft::Result<bool, SigninError> {
        if (blank(ticket)) return weft::fail(SigninError::other("bad-ticket"));
        return store_session(ctx, [&] { return redeem_session(ctx.client, ctx.base, ticket); });
    }();
    return finish("adopt", result);
}

TaskResult signin_forget_task(const SigninCtx& ctx) {
    auto result = shared_signout(ctx);
    if (!result) {
        signin_log("forget: " + result.error().word());
        return weft::fail(result.error().word());
    }
    signin_log(*result ? "forget: record removed" : "forget: no record");
    // False is still success: the sign-out went through but found no usable record.
    return *result;
}

}  // namespace tavro::shared_signin
