#include "adapter/mouse.h"

#include "platform/machine/mouse_driver.h"

namespace adapter {
namespace {
bool mouse_present = false;
}

void MouseReset() { mouse_present = platform::MouseDriverReset(); }
bool MousePresent() { return mouse_present; }
void MouseHide() { platform::MouseDriverHide(); }

void MouseSetTextCursor(uint16_t screen_mask, uint16_t cursor_mask) {
  platform::MouseDriverSetTextCursor(screen_mask, cursor_mask);
}

}  // namespace adapter
