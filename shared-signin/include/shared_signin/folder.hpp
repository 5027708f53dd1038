// The sign-in folder shared by every shell of the user: the device lock and the sign-out stamp.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <weft/result.hpp>

namespace tavro::shared_signin {

// TAVRO_SIGNIN_DIR, else XDG_RUNTIME_DIR, else the user's cache folder (XDG_CACHE_HOME when
// absolute, else ~/.cache), joined with "tavro-signin-" and eight hex digits of the FNV-1a hash
// of HOME. Not created here.
std::filesystem::path signin_dir();

// The user's cache folder: XDG_CACHE_HOME when absolute, else the home's .cache (HOME when
// absolute, else the password entry's home); nothing when there is no home at all.
std::optional<std::filesystem::path> user_cache_folder();

// "tavro-signin-" + the hash of `home` (nullopt: HOME unset or not UTF-8).
std::string signin_folder_name(const std::optional<std::string>& home);

// Creates the folder (mode 0700) with its parents, then checks it as below. Answers the error
// text on failure.
weft::Status ensure_signin_folder(const std::filesystem::path& folder);
// The folder must be a real directory owned by this user that nobody else can write; one of ours
// that group or others can write is made 0700 first.
weft::Status check_signin_folder(const std::filesystem::path& folder);

inline constexpr std::chrono::seconds lock_staleness{20};
inline constexpr std::chrono::milliseconds lock_pause{40};
// How often a holder refreshes its lock file's modification time.
inline constexpr std::chrono::seconds lock_keep_alive{4};

// The held device lock. Released by release() or the destructor, whichever comes first.
class DeviceLock {
public:
    DeviceLock(DeviceLock&&) noexcept;
    DeviceLock& operator=(DeviceLock&&) noexcept;
    ~DeviceLock();

    void release();
    bool armed() const;
    const std::filesystem::path& path() const;

    struct State;
    explicit DeviceLock(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

// The acquisition's failure: the text of an I/O error, or nullopt for the time-out.
struct LockFailure {
    std::optional<std::string> io_error;
};

weft::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& folder,
                                                          std::chrono::milliseconds timeout);

// The stamp of "signed-out-at"; 0 when missing, unreadable or not a signed 64-bit decimal.
std::int64_t read_signed_out_at(const std::filesystem::path& folder);
std::int64_t parse_stamp(std::string_view text);
// The larger of now and old + 1 (saturating at the top of the range).
std::int64_t next_stamp(std::int64_t old, std::int64_t now);
// Raises the stamp by the rule above; failures are ignored. Only under the device lock.
void write_signed_out_at(const std::filesystem::path& folder);

}  // namespace tavro::shared_signin
