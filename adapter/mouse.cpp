#include "adapter/mouse.h"

#include "platform/machine/mouse_driver.h"

namespace adapter {
namespace {
constexpr uint16_t kScreenMask = 0xFFFF;
constexpr uint16_t kCursorMask = 0x7700;
}  // namespace

void MouseReset() { platform::MouseDriverReset(); }
void MouseHide() { platform::MouseDriverHide(); }

void MouseSetTextCursor() { platform::MouseDriverSetTextCursor(kScreenMask, kCursorMask); }

}  // namespace adapter
