#pragma once
// What the editor's main program and its screens share for the whole run: the
// font being edited, its comment and its file.

#include "fontfile/bitmap_font.h"
#include "fontfile/font_file.h"
#include "fontfile/font_types.h"

namespace screens {

// Any height of 1 to 32 lines, 256 or 512 glyphs, 8 dots wide; the native
// file's font is the 8x16 font of 256 glyphs.
extern fontfile::BitmapFont FontImage;
extern fontfile::CommentBlock CommentBlock;
extern fontfile::FontFile FontFile;

}  // namespace screens
