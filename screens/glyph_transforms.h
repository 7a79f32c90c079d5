#pragma once
// The glyph editor's transforms of a working grid: shifts of one pixel that
// wrap around, the two flips and emboldening. Each works on the font's first
// height lines only; the cells past them stay as they are.

#include "screens/glyph_cells.h"

namespace screens {

// Line 0 moves to the last line and every other line up one; ShiftDown the
// other way round.
void ShiftUp(GlyphCells& cells, int height);
void ShiftDown(GlyphCells& cells, int height);
// Column 0 moves to column 7 and every other column left one; ShiftRight the
// other way round.
void ShiftLeft(GlyphCells& cells, int height);
void ShiftRight(GlyphCells& cells, int height);
// Left to right (a mirror image) and upside down.
void FlipLeftRight(GlyphCells& cells, int height);
void FlipUpsideDown(GlyphCells& cells, int height);
// Each lit pixel also lights its right neighbour; column 7 has none.
void Embolden(GlyphCells& cells, int height);

}  // namespace screens
