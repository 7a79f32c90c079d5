#pragma once
// The Glyph Bitmap Distribution Format (BDF 2.1), the X Window System's
// source form of bitmap fonts, read by FreeType, FontForge, bdftopcf and
// bdf2psf, for fonts whose glyphs all advance by one cell of 1 to 32 pixels
// square.
//
// Several Unicode names of one glyph are written as several chars with the
// same bitmap: the first named by its character ("uni0041", "u1F600"), each
// further one "<first char's name>.<n>" (n = 1, 2 ...) with its own ENCODING,
// and a further name that is a sequence of characters, which no ENCODING can
// carry, "<first char's name>.<n>.uni0041_030A" with ENCODING -1. A glyph
// whose first name is a sequence is the char "uni0041_030A" with ENCODING -1.
// The reader folds such chars back into the glyph before them.

#include <string>
#include <string_view>

#include "fontfile/bitmap_font.h"

namespace fontfile {

// The most glyphs a BDF font may have: every character of Unicode's first
// plane once.
constexpr int kMaxBdfGlyphs = 65536;

// Whether the bytes start as a BDF file: STARTFONT, after COMMENT lines.
bool IsBdf(std::string_view bytes);

// Whether a BDF charset ("ISO10646-1", any letter case) is Unicode: the
// glyphs then go by their code points, not by position.
bool IsUnicodeCharset(std::string_view charset);

// Reads a BDF font whose glyphs all advance by the cell's width (from DWIDTH
// in the header, else FONTBOUNDINGBOX) and whose cell, FONT_ASCENT and
// FONT_DESCENT high (else as FONTBOUNDINGBOX), is 1 to 32 pixels wide and
// high; each glyph's pixels are placed in the cell by its BBX, and a glyph
// that sets a pixel outside the cell is refused.
//
// The charset (CHARSET_REGISTRY-CHARSET_ENCODING) decides what the glyphs
// are. ISO10646: the glyphs in file order, each named by its ENCODING (with
// ENCODING -1 by a sequence name "uni0041_030A", else nameless), further
// names folded in as above. An 8-bit charset that platform::FindCodePage
// knows: 256 positions, a glyph at the position of its ENCODING (others left
// out, a position without one blank), each position named by the code page.
// No charset at all: the same positions without names. Any other charset is
// refused. The header's lines, charset and each glyph's STARTCHAR, ENCODING
// and SWIDTH are kept in font.bdf; the first ten COMMENT lines before the
// glyphs, each cut to 70 characters, make the comment.
FontRead ReadBdf(std::string_view bytes);

// The font as BDF, every glyph a BBX of the full cell. A font read from BDF
// gets its header back (the lines before CHARS as they were, with
// FONTBOUNDINGBOX, and FONT_ASCENT, FONT_DESCENT and DWIDTH where the cell
// changed, made the font's) and its glyphs' STARTCHAR names, SWIDTHs and, in
// an 8-bit charset, their positions as ENCODING. Any other font is written in
// ISO10646-1 with a header of its own: the comment as COMMENT lines, the
// baseline font.descent (else a quarter of the height) above the cell's foot,
// DEFAULT_CHAR 65533 when a glyph is named U+FFFD, and each glyph named as
// above (a nameless one "glyphN" with ENCODING -1, N its index).
std::string WriteBdf(const BitmapFont& font);

}  // namespace fontfile
