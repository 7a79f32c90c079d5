#pragma once
// The mouse driver's state as interrupt 33h kept it. The programs never show
// the mouse cursor; they reset the driver, hide the cursor and define its text
// cursor masks (a cell under the cursor shows as cell AND screen mask XOR
// cursor mask, the low byte the character, the high byte the attribute).

#include <cstdint>

namespace platform {

struct MouseDriverState {
  bool cursor_hidden = true;
  uint16_t screen_mask = 0xFFFF;
  uint16_t cursor_mask = 0x7700;
};

// 0000h: resets the driver and hides its cursor.
void MouseDriverReset();
// 0002h
void MouseDriverHide();
// 000Ah with BX = 0 (software text cursor)
void MouseDriverSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask);
const MouseDriverState& MouseDriver();

}  // namespace platform
