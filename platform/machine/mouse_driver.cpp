#include "platform/machine/mouse_driver.h"

namespace platform {
namespace {
MouseDriverState state;
}

void MouseDriverReset() { state = MouseDriverState{}; }

void MouseDriverHide() { state.cursor_hidden = true; }

void MouseDriverSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask) {
  state.screen_mask = screen_mask;
  state.cursor_mask = cursor_mask;
}

const MouseDriverState& MouseDriver() { return state; }

}  // namespace platform
