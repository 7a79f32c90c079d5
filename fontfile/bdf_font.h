#pragma once
// The Glyph Bitmap Distribution Format (BDF 2.1), the X Window System's
// source form of bitmap fonts, read by FreeType, FontForge, bdftopcf and
// bdf2psf. Written with the font's cell of 8x16 pixels, baseline 4 above its
// foot, every glyph encoded by its Unicode character (ISO10646-1) and the
// comment in COMMENT lines.

#include <string>
#include <string_view>

#include "fontfile/foreign_font.h"

namespace fontfile {

bool IsBdf(std::string_view bytes);

// Reads a BDF font whose cell is 8x16: each glyph placed by its own BBX in
// the cell (the cell from FONT_ASCENT and FONT_DESCENT, else from
// FONTBOUNDINGBOX), chosen by its Unicode encoding (GlyphPosition) when the
// charset is ISO10646, else by its encoding as the position. A position no
// glyph is given for stays blank. The COMMENT lines before the first glyph,
// ten at most, each cut to 70 characters, make the comment.
ForeignFont ReadBdf(std::string_view bytes);

std::string WriteBdf(const FontImage& glyphs, const CommentBlock& comment);

}  // namespace fontfile
