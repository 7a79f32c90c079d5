#pragma once
// Going to a glyph of the character table by what the user types on the
// status line: the character itself, '#' and its code in decimal, or '$' and
// its code in hexadecimal.

#include <string_view>

namespace screens {

// The glyph of FontImage an entry names, or -1 for none. A single character
// is its code page 866 byte; where the font has a Unicode table that does not
// name that character at the byte's own position, the first glyph the table
// names it at (the byte's position when no glyph is named so). "#" or "$"
// alone is that character; followed by digits, a code, which must be one of
// the font's glyphs.
int GlyphOfEntry(std::string_view entry);

// Asks on the status line for the entry, edited with Backspace; Enter on a
// glyph selects it on the table (its half too), Enter on anything else rings
// the bell and lets the entry be mended, Enter on nothing or Esc gives up.
void GoToGlyph();

}  // namespace screens
