#include "screens/glyph_cells.h"

namespace screens {

GlyphCells UnpackGlyph(const uint8_t* glyph, int height) {
  GlyphCells cells{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kGridColumns; ++x) cells[CellIndex(x, y)] = (glyph[y] >> (7 - x)) & 1;
  }
  return cells;
}

void PackGlyph(const GlyphCells& cells, int height, uint8_t* glyph) {
  for (int y = 0; y < height; ++y) {
    uint8_t line = 0;
    for (int x = 0; x < kGridColumns; ++x) {
      if (cells[CellIndex(x, y)] != 0) line = static_cast<uint8_t>(line | (0x80 >> x));
    }
    glyph[y] = line;
  }
}

int LinesPerRow(int height) { return height > kGridRows ? 2 : 1; }

int RowsUsed(int height) { return (height + LinesPerRow(height) - 1) / LinesPerRow(height); }

int RowOfLine(int line, int height) { return line / LinesPerRow(height); }

uint8_t ShownGlyph(const GlyphCells& cells, int x, int row, int height, uint8_t on_glyph) {
  if (LinesPerRow(height) == 1) return cells[CellIndex(x, row)] != 0 ? on_glyph : ' ';
  const bool upper = cells[CellIndex(x, 2 * row)] != 0;
  const bool lower = cells[CellIndex(x, 2 * row + 1)] != 0;
  if (upper && lower) return kFullBlock;
  if (upper) return kUpperHalf;
  return lower ? kLowerHalf : ' ';
}

}  // namespace screens
