#include "screens/glyph_transforms.h"

#include <algorithm>

namespace screens {
namespace {

uint8_t* LineStart(GlyphCells& cells, int y) { return cells.data() + CellIndex(0, y); }

// Rotates the cells of the first height lines by `lines` lines upward.
void RotateLines(GlyphCells& cells, int height, int lines) {
  std::rotate(cells.data(), LineStart(cells, lines), LineStart(cells, height));
}

// Rotates every line's cells by `columns` columns to the left.
void RotateColumns(GlyphCells& cells, int height, int columns) {
  for (int y = 0; y < height; ++y) {
    uint8_t* line = LineStart(cells, y);
    std::rotate(line, line + columns, line + kGridColumns);
  }
}

}  // namespace

void ShiftUp(GlyphCells& cells, int height) { RotateLines(cells, height, 1); }

void ShiftDown(GlyphCells& cells, int height) { RotateLines(cells, height, height - 1); }

void ShiftLeft(GlyphCells& cells, int height) { RotateColumns(cells, height, 1); }

void ShiftRight(GlyphCells& cells, int height) { RotateColumns(cells, height, kGridColumns - 1); }

void FlipLeftRight(GlyphCells& cells, int height) {
  for (int y = 0; y < height; ++y) std::reverse(LineStart(cells, y), LineStart(cells, y + 1));
}

void FlipUpsideDown(GlyphCells& cells, int height) {
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(LineStart(cells, top), LineStart(cells, top + 1), LineStart(cells, bottom));
  }
}

void Embolden(GlyphCells& cells, int height) {
  for (int y = 0; y < height; ++y) {
    // From the right, so each pixel looks at its left neighbour as it was.
    for (int x = kGridColumns - 1; x > 0; --x) {
      if (cells[CellIndex(x - 1, y)] != 0) cells[CellIndex(x, y)] = 1;
    }
  }
}

}  // namespace screens
