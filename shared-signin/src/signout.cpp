// Sign-out of every shell of the user.
#include "shared_signin/signin.hpp"

namespace tavro::shared_signin {

weft::Result<bool, SigninError> shared_signout(const SigninCtx& ctx) {
    auto lock = acquire_device_lock(ctx.folder, ctx.lock_timeout);
    if (!lock) return weft::fail(SigninError::busy());
    auto read = read_shared_record(ctx.ids);
    if (std::holds_alternative<StoreError>(read)) return weft::fail(SigninError::no_vault());
    const auto* record = std::get_if<SharedRecord>(&read);
    if (record) logout_everywhere(ctx.client, ctx.base, record->refresh_token);
    if (delete_shared_record(ctx.ids)) return weft::fail(SigninError::no_vault());
    // Also without a record: every running shell resets on a new stamp.
    write_signed_out_at(ctx.folder);
    return record != nullptr;
}

}  // namespace tavro::shared_signin
