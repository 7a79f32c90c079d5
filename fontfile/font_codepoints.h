#pragma once
// The Unicode character each glyph of a font stands for, as the PSF Unicode
// table, the BDF encodings and the hex code points carry it. The fonts are
// code page 866 fonts: the table is the byte-to-Unicode table of
// platform/codepage (code page 866 as glibc's IBM866 charmap and kbd's
// cp866.uni give it for 80h-FFh, the pictures a DOS screen shows for 01h-1Fh
// and 7Fh, ASCII between), with one change: glyph 00h, which a DOS screen
// shows as a blank, carries U+FFFD, the character the Linux console draws for
// everything its font has no glyph for (setfont wants one; kbd's own fonts put
// it on 00h).

#include <cstdint>

namespace fontfile {

char32_t GlyphCodePoint(uint8_t position);

// The glyph that stands for a code point, or -1 when none does (the controls
// below U+0020 and U+007F included: no glyph stands for them).
int GlyphPosition(char32_t code_point);

}  // namespace fontfile
