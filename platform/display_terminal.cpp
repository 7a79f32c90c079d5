#include "platform/display_backend.h"

namespace platform {

// The terminal back-end is not built yet; runs fall back to the plain one.
std::unique_ptr<DisplayBackend> MakeTerminalBackend() { return nullptr; }

}  // namespace platform
