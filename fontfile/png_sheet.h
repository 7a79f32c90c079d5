#pragma once
// The font as a picture: a sheet of 16 rows of 16 cells, glyph n in row n / 16
// and column n % 16, each cell 8x16 pixels, black glyphs on white, with a grey
// grid line one pixel wide around and between the cells (145x273 pixels).
// Pixels are 0xAARRGGBB.

#include <cstdint>
#include <vector>

#include "fontfile/foreign_font.h"

namespace fontfile {

constexpr int kSheetWidth = 16 * 9 + 1;
constexpr int kSheetHeight = 16 * 17 + 1;

std::vector<uint32_t> SheetPixels(const FontImage& glyphs);

// Reads the glyphs back from a sheet of that layout, whatever it was saved
// as: a pixel is set when it is dark and not transparent; the grid is not
// looked at. A picture of another size is refused.
ForeignFont ReadSheet(const uint32_t* pixels, int width, int height);

}  // namespace fontfile
