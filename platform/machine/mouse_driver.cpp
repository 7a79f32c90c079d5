#include "platform/machine/mouse_driver.h"

namespace platform {
namespace {
MouseDriverState state;
}

bool MouseDriverReset() {
  state = MouseDriverState{};
  return state.present;
}

void MouseDriverHide() { state.cursor_hidden = true; }

void MouseDriverSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask) {
  state.screen_mask = screen_mask;
  state.cursor_mask = cursor_mask;
}

const MouseDriverState& MouseDriver() { return state; }

uint16_t MouseTextCursorCell(uint16_t cell, uint16_t screen_mask, uint16_t cursor_mask) {
  return static_cast<uint16_t>((cell & screen_mask) ^ cursor_mask);
}

}  // namespace platform
