// The start-up hand-off: a stored record becomes a fresh web session for the main window.
#include "shared_signin/signin.hpp"

namespace tavro::shared_signin {

// Each early return drops the device lock, which is otherwise held from before the read until the
// session address is built. Other shells therefore cannot take the lock and spend or replace the
// same refresh token between the read and the write.
HandoffOutcome run_handoff(const SigninCtx& ctx, std::string_view start_url, std::atomic<std::int64_t>& last_seen) {
    // Before the lock: the watcher then reacts only to sign-outs after this point.
    last_seen.exchange(read_signed_out_at(ctx.folder));
    auto lock = acquire_device_lock(ctx.folder, ctx.lock_timeout);
    if (!lock) return {Handoff::Busy, std::nullopt};
    auto read = read_shared_record(ctx.ids);
    if (std::holds_alternative<StoreError>(read)) return {Handoff::NoVault, std::nullopt};
    if (std::holds_alternative<NoRecord>(read)) return {Handoff::NoRecord, std::nullopt};
    const auto& stored = std::get<SharedRecord>(read);

    auto refreshed = refresh_session(ctx.client, ctx.base, stored.refresh_token);
    if (!refreshed) {
        // Only a refusal proves the stored token useless. An outage or an unusable reply keeps the
        // record, so a later start can try it again.
        if (refreshed.error() != NetError::Refused) return {Handoff::Offline, std::nullopt};
        (void)delete_shared_record(ctx.ids);
        return {Handoff::Refused, std::nullopt};
    }
    auto rotated = SharedRecord::make(stored.user_id, refreshed->refresh_token);
    if (!rotated) return {Handoff::NoVault, std::nullopt};
    // The call answers an error, so a value here means failure. Storing the new refresh token
    // before asking for the ticket means that an outage in the next step still leaves the newest
    // token in the record.
    if (write_shared_record(ctx.ids, rotated->to_json())) return {Handoff::NoVault, std::nullopt};

    auto ticket = mint_ticket(ctx.client, ctx.base, refreshed->token);
    if (!ticket) {
        if (ticket.error() != NetError::Refused) return {Handoff::Offline, std::nullopt};
        (void)delete_shared_record(ctx.ids);
        return {Handoff::Refused, std::nullopt};
    }
    return {Handoff::Session, session_url(ctx.base, *ticket, normalize_next(start_url))};
}

// The switch has no default, so compilers can warn when a new enumerator lacks its word; the last
// return serves values outside the enumeration.
std::string_view handoff_word(Handoff result) {
    switch (result) {
        case Handoff::Session: return "session";
        case Handoff::Off: return "off";
        case Handoff::NoRecord: return "no-record";
        case Handoff::Refused: return "refused";
        case Handoff::Offline: return "offline";
        case Handoff::Busy: return "busy";
        case Handoff::NoVault: return "no-vault";
    }
    return "off";
}

HandoffOutcome start_handoff(const SigninConfig& config, const std::string& start_url,
                             std::atomic<std::int64_t>& last_seen) {
    if (!shared_signin_start_mode()) {
        // Switched off, the hand-off touches neither the store nor last_seen.
        signin_log("start: off");
        return {Handoff::Off, std::nullopt};
    }
    HandoffOutcome outcome;
    {
        auto ctx = make_signin_ctx(config);
        outcome = run_handoff(ctx, start_url, last_seen);
    }
    if (outcome.result == Handoff::Session) {
        signin_log("start: shared session \xE2\x86\x92 ticket hand-off");
    } else {
        signin_log("start: own sign-in (" + std::string(handoff_word(outcome.result)) + ")");
    }
    return outcome;
}

}  // namespace tavro::shared_signin
