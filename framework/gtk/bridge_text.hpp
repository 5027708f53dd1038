// The text of a script message as UTF-8, kept alive by `hold` (a long argument's text stays in it).
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string_view>

namespace weft::gtk {

struct MessageText {
    std::string_view text;
    std::shared_ptr<const void> hold;  // released on any thread
};

// Nothing when the message is not a string.
bool message_text(JSCValue* message, MessageText& out);

// UTF-16 as UTF-8, a lone surrogate as U+FFFD; `out` has room for utf8_length(s, n) bytes.
std::size_t utf8_length(const char16_t* s, std::size_t n);
void write_utf8(const char16_t* s, std::size_t n, char* out);

}  // namespace weft::gtk
