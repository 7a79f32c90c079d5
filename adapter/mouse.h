#pragma once
// The editor's mouse module: the driver is reset when the module starts, its
// cursor is kept hidden, and its text cursor is defined after every font load.

#include <cstdint>

namespace adapter {

// Resets the driver; its cursor is hidden.
void MouseReset();
void MouseHide();
// Defines the driver's text cursor the programs use: the character under it
// kept (screen mask FFFFh), its colours turned (cursor mask 7700h).
void MouseSetTextCursor();

}  // namespace adapter
