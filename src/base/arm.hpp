// What every group's arms stand on: the arm kit of the framework, the panel value and its gate,
// the own-page check and the state guard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/arm.hpp>
#include <weft/invoke.hpp>

#include "base/own_page.hpp"
#include "base/panel.hpp"
#include "base/state_guard.hpp"

namespace tavro {

// An arm takes the request and answers it exactly once, now (sync) or later (spawned).
using Arm = void (*)(weft::Request&& request);

// A text argument the shell hands to the operating system (a path, a program's argument, a
// rule's name). The system reads such a text up to its first NUL byte, so one inside would
// silently cut it; the argument is refused when it is read, with the system's own text for it.
//
//   weft::serve(req, tavro::os_key("path"), body);   // in place of weft::key<std::string>("path")
template <class T>
struct OsKey {
    std::string_view name;
};
constexpr OsKey<std::string> os_key(std::string_view name) { return {name}; }
constexpr OsKey<std::optional<std::string>> os_opt(std::string_view name) { return {name}; }
constexpr OsKey<std::vector<std::string>> os_list(std::string_view name) { return {name}; }

// "Invalid argument (os error 22)".
std::string nul_refusal();

bool has_nul(std::string_view text);
inline bool has_nul(const std::string& text) { return has_nul(std::string_view(text)); }
inline bool has_nul(const std::optional<std::string>& text) { return text && has_nul(*text); }
inline bool has_nul(const std::vector<std::string>& texts) {
    for (const auto& t : texts)
        if (has_nul(t)) return true;
    return false;
}

// Found by the arm kit's field reading (argument-dependent lookup on OsKey).
template <class T>
weft::Result<T> read_field(const weft::Request& req, const OsKey<T>& field) {
    auto value = weft::detail::read_field(req, weft::Key<T>{field.name});
    if (value && has_nul(*value)) return weft::fail(nul_refusal());
    return value;
}

}  // namespace tavro
