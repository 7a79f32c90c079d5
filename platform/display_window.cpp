#include "platform/display_backend.h"

namespace platform {

// The window back-end is not built yet; runs fall back to the terminal or plain one.
std::unique_ptr<DisplayBackend> MakeWindowBackend() { return nullptr; }

}  // namespace platform
