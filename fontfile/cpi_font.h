#pragma once
// DOS code page information files: for each code page of a screen, its fonts
// of 8 pixels wide and 256 glyphs, one a character height (16, 14, 8 ...).
// Numbers are little-endian.
//
// FONT files (MS-DOS's and FreeDOS's EGA.CPI): FFh "FONT   ", and at 13h the
// offset of a word that counts the code pages; after it the code page entries.
// An entry: its size (28, or 26 with a word for the last offset), the offset
// of the next entry, the device type (1 screen, 2 printer), the device's name
// in 8 bytes, the code page number at 10h, and at 18h the offset of the page's
// font data: a version word (1; 0 in some files), the count of fonts and their
// size, then each font as its height, width, two unused bytes, a word of 256
// characters and the 256 glyphs of height bytes.
//
// DRFONT files (DR-DOS): 7Fh "DRFONT ", then at 17h the count of fonts of every
// page, their heights and the offsets of their glyphs, which all pages share;
// a page's font data (version 2) holds a header per font and then, for each of
// the 256 bytes, a word: the number of its glyph among them.
//
// kbd's .cp files (codepage -a writes them, setfont reads them): one screen
// page's entry and its font data alone; the offsets in the entry are those of
// the file it was taken from.

#include <optional>
#include <string_view>

#include "fontfile/bitmap_font.h"

namespace fontfile {

// Whether the bytes a file starts with (40 of them tell) begin a FONT or
// DRFONT file or a .cp file.
bool IsCpi(std::string_view first_bytes);

// The screen font of that height for the code page asked, or for the file's
// first screen page: 8 wide, 256 glyphs, no table; page_used the page's
// number. A file without the page or the height, or whose offsets lead past
// its end, is refused with one line that says what it holds.
FontRead ReadCpi(std::string_view bytes, int height, std::optional<int> code_page, int& page_used);

}  // namespace fontfile
