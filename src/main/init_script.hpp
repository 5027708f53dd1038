// The shared init script given to every window that opens a remote page, and the quoting of its globals.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// The shared page script (init_script.js, embedded at build time).
std::string_view init_script();

// `text` as a double-quoted script literal: \\ and \" escaped; NUL, tab, CR, LF as \0 \t \r \n;
// other unprintable characters as \u{h}.
std::string js_quote(std::string_view text);

}  // namespace tavro
