#pragma once
// Fonts as text. GNU Unifont's hex format: one line a glyph, "CODE:DIGITS",
// CODE the code point in 4 to 6 hex digits, DIGITS the glyph's 16 rows in
// hex, 32 digits for a glyph 8 pixels wide, 64 for one 16 wide, top row
// first. And a C array of a font of 256 glyphs of 8x16, written only.

#include <string>
#include <string_view>

#include "fontfile/bitmap_font.h"

namespace fontfile {

// Whether the bytes a file starts with are hex lines: every whole line among
// them one, the last one cut short a beginning of one, and at least one
// glyph's 32 digits seen (a byte 00h ends what is looked at).
bool IsHex(std::string_view first_bytes);

// Every glyph of the file in file order, each named by its code point. The
// font is 16 high, 8 wide, or 16 wide when any glyph is, the 8-wide glyphs
// then in its left half. Unifont's glyphs stand on a baseline 2 rows above
// the cell's bottom: descent 2. A line that is no glyph, a code point past
// U+10FFFF or given twice, and more glyphs than a bound are refused with one
// line that names the line.
FontRead ReadHex(std::string_view bytes);

// A font whose glyphs all leave their right 8 columns blank becomes 8 wide;
// any other font stays as it is. The 256 glyphs a code page takes from
// Unifont are 8 wide, but stand in the left half of a 16-wide font.
void NarrowToHalfWidth(BitmapFont& font);

// Whether hex holds the font: 16 high, 8 or 16 wide.
bool FitsHex(const BitmapFont& font);

// A font that FitsHex as hex: one line for every single code point a glyph
// stands for, in order of code point, a code point two glyphs stand for with
// the first one's glyph. Glyphs without a name are left out.
std::string WriteHex(const BitmapFont& font);

// A font of 256 glyphs of 8x16 as a C array of its 4096 bytes, each row of
// the array one glyph with its position and the character it stands for in a
// comment.
std::string WriteCArray(const BitmapFont& font);

}  // namespace fontfile
