#pragma once
// The editor's mouse module: the driver is reset when the module starts, its
// cursor is kept hidden, and its text cursor is defined after every font load.

#include <cstdint>

namespace adapter {

// Resets the driver (its cursor hidden) and records whether one is there.
void MouseReset();
bool MousePresent();
void MouseHide();
void MouseSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask);

}  // namespace adapter
