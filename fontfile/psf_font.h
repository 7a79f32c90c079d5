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

#include "fontfile/bitmap_font.h"

namespace fontfile {

bool IsPsf1(std::string_view bytes);
bool IsPsf2(std::string_view bytes);

// Reads either kind: the glyphs in file order, each glyph's names as its table
// entry gives them (a code point after FFFEh/FEh starts a sequence, the ones
// that follow it up to the next mark extend it, as kbd reads them), and the
// header's mode or flags and extra bytes in font.psf. A font of a size or count
// the model does not hold, a damaged header or table, a file cut short or with
// bytes after its font is refused with one line.
FontRead ReadPsf(std::string_view bytes);

// Whether PSF1 holds the font: 8 pixels wide, 256 or 512 glyphs, and every
// name in its table made of 16-bit code points other than FFFEh and FFFFh,
// which PSF1 uses as marks.
bool FitsPsf1(const BitmapFont& font);

// The font as PSF1 (version 1, for a font that FitsPsf1) or PSF2 (version
// 2). A font read from the same version keeps its mode or flags and extra
// header bytes, changed only where its glyph count or table asks for it, so a
// file kbd wrote comes out byte for byte as it was; any other font gets what
// kbd writes: PSF1 mode 0, 2 with a table, 4 with sequences in it (plus 1 for
// 512 glyphs); PSF2 with a 32-byte header and flags 1 with a table, else 0.
// Each glyph's names are written in their order, a sequence after FFFEh/FEh,
// and so is a single code point that follows a sequence.
std::string WritePsf(const BitmapFont& font, int version);

}  // namespace fontfile
