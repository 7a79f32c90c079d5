#pragma once
// The mouse driver's state as interrupt 33h kept it. The programs never show
// the mouse cursor; they reset the driver, hide the cursor and define its text
// cursor masks.

#include <cstdint>

namespace platform {

struct MouseDriverState {
  bool present = true;
  bool cursor_hidden = true;
  uint16_t screen_mask = 0xFFFF;
  uint16_t cursor_mask = 0x7700;
};

// 0000h: resets the driver and hides its cursor; answers whether one is there.
bool MouseDriverReset();
// 0002h
void MouseDriverHide();
// 000Ah with BX = 0 (software text cursor)
void MouseDriverSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask);
const MouseDriverState& MouseDriver();

// The cell the text cursor makes of a cell under it: and with the screen mask,
// then exclusive or with the cursor mask (low byte character, high attribute).
uint16_t MouseTextCursorCell(uint16_t cell, uint16_t screen_mask, uint16_t cursor_mask);

}  // namespace platform
