#pragma once
// The terminal back-end (display/display_backend.h): raw mode, the alternate
// screen, cell-diff output or the screen as pixels, the key decoder, and the
// Linux console's font where the terminal is one.

#include <memory>

#include "platform/display/display_backend.h"

namespace platform {

// Null where standard input and output are no terminal, or TERM is dumb.
std::unique_ptr<DisplayBackend> MakeTerminalBackend();

}  // namespace platform
