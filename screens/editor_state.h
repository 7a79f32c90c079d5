#pragma once
// What the editor's main program and its screens share for the whole run: the
// font being edited, its comment and its file.

#include "fontfile/font_file.h"
#include "fontfile/font_types.h"

namespace screens {

extern fontfile::FontImage FontImage;
extern fontfile::CommentBlock CommentBlock;
extern fontfile::FontFile FontFile;

}  // namespace screens
