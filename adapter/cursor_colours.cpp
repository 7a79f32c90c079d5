#include "adapter/cursor_colours.h"

#include "adapter/text_console.h"
#include "platform/machine/vga.h"

namespace adapter {

void HideCursor() { platform::BiosSetCursorShape(0x20, 0); }

void SetCursorShape(uint8_t top, uint8_t bottom) {
  platform::BiosSetCursorShape(static_cast<uint8_t>(top - 1), static_cast<uint8_t>(bottom - 1));
}

void SetColours(uint8_t fore, uint8_t back, uint8_t border) {
  TextColor((fore & 0xF0) != 0 ? (fore & 0x0F) + 16 : fore);
  TextBackground(back);
  platform::BiosSetBorder(border);
}

}  // namespace adapter
