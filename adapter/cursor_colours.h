#pragma once
// The hardware text cursor and the colours with the screen border, through the
// video BIOS.

#include <cstdint>

namespace adapter {

// The cursor is invisible until the next SetCursorShape.
void HideCursor();
// Shows the cursor from scan line top - 1 to bottom - 1 of the cell.
void SetCursorShape(uint8_t top, uint8_t bottom);
// Text colour (16 or more: low four bits, blinking), background (low three
// bits) and the border colour, which the screen takes at once.
void SetColours(uint8_t fore, uint8_t back, uint8_t border);

}  // namespace adapter
