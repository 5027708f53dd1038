// Turning a terminal's output bytes into text without splitting a character between two events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::terminal {

// Where to cut `bytes` for this event: the whole of it when it is valid UTF-8 or holds a sequence
// that can never be UTF-8; else (it only ends inside a sequence that is still a correct beginning)
// the start of that unfinished sequence.
std::size_t utf8_cut(std::string_view bytes);

// The bytes as text, each invalid sequence (and an unfinished one at the end) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Valid UTF-8 as the standard defines it (no overlong forms, surrogates or values past U+10FFFF).
bool utf8_valid(std::string_view bytes);

// The reader's carry: what one read adds becomes the text of one event; an unfinished character
// at the end waits for the next read.
class Utf8Carry {
public:
    // The text as a view: of `bytes` themselves when nothing is carried and they need no
    // replacement (the usual case, copied nowhere), else of `scratch`. Valid until the next call.
    std::string_view take(std::string_view bytes, std::string& scratch);
    std::string take(std::string_view bytes);
    const std::string& pending() const { return carry_; }

private:
    std::string carry_;
};

}  // namespace tavro::terminal
