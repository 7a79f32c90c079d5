#pragma once
// The font written out as text, for tools and programs that take it so: the
// GNU Unifont hex format (one line a glyph, "CODE:32 hex digits", in order of
// code point) and a C array of the 4096 bytes.

#include <string>

#include "fontfile/font_types.h"

namespace fontfile {

std::string WriteHex(const FontImage& glyphs);
std::string WriteCArray(const FontImage& glyphs);

}  // namespace fontfile
