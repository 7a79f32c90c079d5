#pragma once
// The font as a picture: a sheet of cells as wide and high as the glyphs, 16
// across, 16 rows of them for up to 256 glyphs and 32 rows for more, glyph n
// in row n / 16 and column n % 16, black glyphs on white, with a grey grid
// line one pixel wide around and between the cells (145x273 pixels for 256
// glyphs of 8x16), written and read as PNG. Cells past the font's glyphs are
// blank.
//
// What the pixels do not show goes into a compressed iTXt chunk with the
// keyword "Unicode table", written only when the font has a table, says it
// has none (says_no_table), or has a count of glyphs other than 256. Its
// text is a comment
// line with the count, then, when the font has a table, one line a glyph in
// the form psfxtable writes, which psfaddtable takes back:
//
//   # 300 glyphs
//   0x041	U+0041 U+0391
//   0x042	U+00c1 U+0041, U+0301
//
// the glyph's position, a tab, and its names, a sequence's code points joined
// by ", ". Readers that know nothing of the chunk read the pixels as ever.

#include <optional>
#include <string>
#include <string_view>

#include "fontfile/bitmap_font.h"

namespace fontfile {

// The sheet as a PNG of three palette colours; empty when libpng could not
// write it or the font is outside the model (a size past 32x32, no glyphs or
// more than 512).
std::string WriteSheet(const BitmapFont& font);

// Reads a sheet back, whatever colour type it was saved as: a pixel is set
// when it is dark and not transparent; the grid is not looked at. The glyphs'
// size follows from the picture's: 16 x (width + 1) + 1 pixels across, 16 or
// 32 x (height + 1) + 1 down. Where both row counts fit, the chunk's count
// of more than 256 glyphs takes 32 rows, `height` takes the rows of glyphs
// that high, and otherwise 16 rows it is. The count and table come from the
// chunk, else the font is 256 or 512 glyphs without a table. A picture of
// another size, bytes that are no PNG, a chunk that is damaged or does not
// fit the picture, are refused.
FontRead ReadSheet(std::string_view png, std::optional<int> height = std::nullopt);

}  // namespace fontfile
