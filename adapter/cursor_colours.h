#pragma once
// The hardware text cursor and the colours with the screen border, through the
// video BIOS.

#include <cstdint>

namespace adapter {

// The adapter's sixteen text colours; a background takes only the first eight.
// A text colour with kBlink added blinks.
namespace colour {
constexpr uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
                  kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
                  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
constexpr uint8_t kBlink = 128;
}  // namespace colour

// The cursor is invisible until the next SetCursorShape.
void HideCursor();
// Shows the cursor from scan line top - 1 to bottom - 1 of the cell.
void SetCursorShape(uint8_t top, uint8_t bottom);
// Text colour (16 or more: low four bits, blinking), background (low three
// bits) and the border colour, which the screen takes at once.
void SetColours(uint8_t fore, uint8_t back, uint8_t border);

}  // namespace adapter
