#pragma once
// PC Screen Font files, the fonts of the Linux console (kbd's setfont and
// psfxtable, Debian's /usr/share/consolefonts). PSF1: the bytes 36h 04h, a
// mode byte (bit 0: 512 glyphs, bit 1: a Unicode table, bit 2: a table with
// sequences; modes above 5 do not exist) and the bytes a glyph, 8 pixels wide;
// the glyphs; the table, for each glyph 16-bit little-endian code points, FFFEh
// before each sequence, FFFFh at the end. PSF2: a header of little-endian
// 32-bit words (magic 72h B5h 4Ah 86h, version 0, header size, flags with bit
// 0 for a table, glyph count, bytes a glyph, height, width); the glyphs from
// the header's end; the table, for each glyph UTF-8, FEh before each sequence,
// FFh at the end.

#include <string>
#include <string_view>

#include "fontfile/foreign_font.h"

namespace fontfile {

bool IsPsf1(std::string_view bytes);
bool IsPsf2(std::string_view bytes);

// Reads either kind. The glyphs are taken by position: the table is read and
// checked, not used to reorder them. A font of another size, a damaged header
// or table, a file cut short or with bytes after the font is refused.
ForeignFont ReadPsf(std::string_view bytes);

// PSF1 mode 2 with one code point a glyph (GlyphCodePoint), as kbd writes a
// 256-glyph 8x16 font.
std::string WritePsf1(const FontImage& glyphs);
// PSF2 with a 32-byte header, flags 1 and the same table in UTF-8.
std::string WritePsf2(const FontImage& glyphs);

}  // namespace fontfile
