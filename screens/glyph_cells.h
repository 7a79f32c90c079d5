#pragma once
// A glyph of 8 dots and 1 to 32 scan lines as cells of 0 (off) or 1 (on), and
// how the magnified view and the glyph editor lay those lines on their 16
// screen rows (rows 3 to 18): up to 16 lines, one scan line a row; a taller
// glyph two lines a row, each cell drawn with the font's half blocks.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

constexpr int kGridColumns = 8;
constexpr int kGridLines = 32;  // the tallest glyph
constexpr int kGridRows = 16;   // screen rows of the view and of the grid

// The half blocks of code page 866 (and 437) that draw a row of two lines.
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kFullBlock = 219;

// Index x + 8 * y for dot x (0 to 7 from the left) of scan line y (0 to 31
// from the top); the lines past the glyph's height are 0.
using GlyphCells = std::array<uint8_t, kGridColumns * kGridLines>;

constexpr size_t CellIndex(int x, int y) { return static_cast<size_t>(x + kGridColumns * y); }

// Line y of the glyph is byte y, bit 7 its leftmost dot; cells past height
// lines come out 0.
GlyphCells UnpackGlyph(const uint8_t* glyph, int height);
void PackGlyph(const GlyphCells& cells, int height, uint8_t* glyph);

// The scan lines one screen row shows: 1 for glyphs of up to 16 lines, else 2.
int LinesPerRow(int height);
// The screen rows the glyph fills (0-based row of scan line `line`, 0-based);
// the rows past them stay blank.
int RowsUsed(int height);
int RowOfLine(int line, int height);

// What one cell shows on a screen row: on_glyph or a blank for a row of one
// line; for a row of two, the half block of its lines (the upper half for
// the upper line on, the lower half, the full block for both, a blank).
uint8_t ShownGlyph(const GlyphCells& cells, int x, int row, int height, uint8_t on_glyph);

}  // namespace screens
