#pragma once
// The font as a picture: a sheet of 16 rows of 16 cells, glyph n in row n / 16
// and column n % 16, each cell 8x16 pixels, black glyphs on white, with a grey
// grid line one pixel wide around and between the cells (145x273 pixels),
// written and read as PNG.

#include <string>
#include <string_view>

#include "fontfile/foreign_font.h"

namespace fontfile {

constexpr int kSheetWidth = 16 * 9 + 1;
constexpr int kSheetHeight = 16 * 17 + 1;

// The sheet as a PNG of three palette colours; empty when libpng could not
// write it.
std::string WriteSheet(const FontImage& glyphs);

// Reads the glyphs back from a PNG sheet of that layout, whatever colour type
// it was saved as: a pixel is set when it is dark and not transparent; the
// grid is not looked at. A picture of another size, or bytes that are no
// PNG, are refused.
ForeignFont ReadSheet(std::string_view png);

}  // namespace fontfile
