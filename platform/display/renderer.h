#pragma once
// Turns the emulated adapter into the picture a VGA shows in text mode 3:
// 80 x 25 cells 9 dots wide and as high as the font's scan lines (720 x 400
// for 16 lines, 720 x 350 for 14; 8-line cells are shown as a VGA shows
// 200-line text, each line twice, 720 x 400), the standard 16-colour palette,
// blinking text and the hardware cursor.
//
// Pixels are 0xFFRRGGBB in a uint32_t (SDL_PIXELFORMAT_ARGB8888), row by row
// from the top left, kFrameWidth to a row with no padding.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/vga.h"

namespace platform {

constexpr int kCellWidth = 9;
constexpr int kFrameWidth = kScreenColumns * kCellWidth;        // 720
constexpr int kFrameHeight = kScreenRows * kGlyphHeight;        // 400, for 16-line cells
constexpr int kMaxFrameHeight = kScreenRows * kMaxGlyphHeight;  // 800, for 32-line cells

// Room for the picture of any height.
using Frame = std::array<uint32_t, static_cast<std::size_t>(kFrameWidth) * kMaxFrameHeight>;

// The picture lines one scan line of a cell takes (2 for 8-line cells), the
// height of a cell and of the whole picture, in dots.
int ScanLineRepeat(const Vga& vga);
int CellHeight(const Vga& vga);
int FrameHeight(const Vga& vga);

// The colour of a palette index (its low four bits count), opaque.
uint32_t VgaPaletteColour(int index);

// Draws the whole screen into pixels, which holds kFrameWidth *
// FrameHeight(vga) values. blink_on is the phase of blinking text: while it is false, cells
// with attribute bit 7 show only their background. cursor_on is the phase of
// the cursor's blinking; the cursor shows when it is true and the adapter's
// cursor is visible.
void RenderScreen(const Vga& vga, uint32_t* pixels, bool blink_on, bool cursor_on);
// Draws only the text rows first_row to last_row (and the cursor when it is
// on one of them) into the same whole-screen pixels, leaving the rest.
void RenderRows(const Vga& vga, uint32_t* pixels, int first_row, int last_row, bool blink_on, bool cursor_on);

}  // namespace platform
