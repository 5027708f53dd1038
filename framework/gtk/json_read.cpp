// With simdjson present, arguments are parsed by it and copied into nlohmann values (a 2 MiB text
// argument parses about ten times faster); whatever simdjson refuses is parsed again by nlohmann,
// so the accepted language and the resulting values are nlohmann's. The depth limit is the one
// outside JSON has, the same for both.
#include "json_read.hpp"

#include "json_depth.hpp"

#ifdef WEFT_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace weft::gtk {

namespace {

#ifdef WEFT_HAVE_SIMDJSON
nlohmann::json convert(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::OBJECT: {
            nlohmann::json out = nlohmann::json::object();
            for (auto field : simdjson::dom::object(e)) out[std::string(field.key)] = convert(field.value);
            return out;
        }
        case element_type::ARRAY: {
            nlohmann::json out = nlohmann::json::array();
            for (auto item : simdjson::dom::array(e)) out.push_back(convert(item));
            return out;
        }
        case element_type::STRING: return std::string(std::string_view(e));
        case element_type::INT64: {
            // nlohmann keeps non-negative integers unsigned.
            const std::int64_t v = int64_t(e);
            return v >= 0 ? nlohmann::json(std::uint64_t(v)) : nlohmann::json(v);
        }
        case element_type::UINT64: return std::uint64_t(e);
        case element_type::DOUBLE: return double(e);
        case element_type::BOOL: return bool(e);
        case element_type::NULL_VALUE: return nullptr;
    }
    return nullptr;
}
#endif

}  // namespace

Result<nlohmann::json> read_json(std::string_view text) {
#ifdef WEFT_HAVE_SIMDJSON
    static_assert(simdjson::DEFAULT_MAX_DEPTH <= max_json_depth);
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    const auto error = parser.parse(text.data(), text.size(), true).get(root);
    if (error == simdjson::SUCCESS) return convert(root);  // its limit lies within ours
#endif
    if (auto depth = detail::check_json_depth(text); !depth) return fail(std::move(depth.error()));
    auto out = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return fail("not JSON");
    return out;
}

}  // namespace weft::gtk
