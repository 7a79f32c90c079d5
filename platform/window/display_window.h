#pragma once
// The window back-end (display/display_backend.h): the adapter in an SDL
// window as a VGA monitor shows text mode 3. A program that wants a window
// installs this factory with InstallWindowBackend at start.

#include <memory>

#include "platform/display/display_backend.h"

namespace platform {

// Null where no window opens here (no display server, no SDL library).
std::unique_ptr<DisplayBackend> MakeWindowBackend();

}  // namespace platform
