// The system's file opener: hands a path to the desktop, which opens a folder window or the file
// in its associated program.
#pragma once

#include <string>

#include <weft/result.hpp>

namespace tavro::platform {

// Starts the opener ("xdg-open") with the file:// address of the path made absolute against the
// current folder, so a path starting with "-" or holding ":" is never read as an option or as an
// address. Not waited for (the child is reaped in the background); only a failure to start it is
// an error, the system's error text. A path holding a NUL byte is refused with EINVAL's text.
weft::Status open_with_system(const std::string& path);

// The same start, waited for: answers the opener's exit code.
weft::Result<int> open_and_wait(const std::string& path);

}  // namespace tavro::platform
