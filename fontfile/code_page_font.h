#pragma once
// Fonts and the code pages they are drawn for: the Unicode table a font
// without one takes from its code page, and the 256 glyphs of a code page
// chosen from a Unicode font of any size (a BDF of thousands of glyphs,
// Unifont's hex).

#include "fontfile/bitmap_font.h"
#include "platform/codepage/code_page.h"

namespace fontfile {

// Gives a font without a table the page's characters: position n of the
// first 256 stands for what byte n stands for; positions past 255 for nothing.
void GiveCodePageTable(BitmapFont& font, const platform::CodePage& page);

// The page's 256 glyphs from a font with a table: position n takes the first
// glyph that stands for one of byte n's characters (blank where none does),
// and the page's characters as its names. left_out counts the glyphs of the
// font that no position took.
BitmapFont ChooseGlyphs(const BitmapFont& font, const platform::CodePage& page, int& left_out);

}  // namespace fontfile
