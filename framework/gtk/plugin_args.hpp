// An optional JSON argument for the arm kit: absent or null reads as nothing.
#pragma once

#include <optional>
#include <string_view>

#include "weft/arm.hpp"

namespace weft::gtk {

struct OptionalJson {
    std::string_view name;
};
constexpr OptionalJson opt_json(std::string_view name) { return {name}; }

// The kit reads it like its own fields (it finds this reader by argument-dependent lookup).
inline Result<std::optional<Json>> read_field(const Request& req, const OptionalJson& f) {
    const bool long_arg = req.long_arg && req.long_arg->key == f.name;
    if (const auto* p = std::get_if<Json>(&req.payload); p && p->is_object() && !long_arg) {
        auto it = p->find(f.name);
        if (it == p->end() || it->is_null()) return std::optional<Json>();
    }
    auto v = arg_json(req, f.name);
    if (!v) return fail(v.error());
    return std::optional<Json>(std::move(*v));
}

}  // namespace weft::gtk
