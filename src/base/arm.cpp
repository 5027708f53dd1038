#include "base/arm.hpp"

#include <cerrno>
#include <cstring>

namespace tavro {

std::string nul_refusal() {
    char buf[128];
    const char* message = strerror_r(EINVAL, buf, sizeof buf);
    return std::string(message) + " (os error " + std::to_string(EINVAL) + ")";
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace tavro
