#pragma once
// The 48-byte header of a native font file and the test that recognises one.
// The signature is held only in scrambled form; the same key and reference
// serve every reader and writer of both programs.

#include "fontfile/font_types.h"

namespace fontfile {

FontFileHeader MakeFontFileHeader();
bool IsFontFileHeader(const FontFileHeader& header);

}  // namespace fontfile
