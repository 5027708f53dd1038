// Long string arguments: the text the bridge carried beside a call's JSON arguments, read in place.
#include <memory>

#include "weft/invoke.hpp"

namespace weft {

const Json& LongArg::json() const {
    std::call_once(made_, [this] { json_ = Json(std::string(value.text)); });
    return json_;
}

Result<LongText> arg_long_string(const Request& req, std::string_view key) {
    if (req.long_arg && req.long_arg->key == key) return req.long_arg->value;
    auto s = arg_string(req, key);
    if (!s) return fail(std::move(s).error());
    auto copy = std::make_shared<const std::string>(std::move(*s));
    return LongText{*copy, copy};
}

}  // namespace weft
