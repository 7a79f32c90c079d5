#pragma once
// The default font file beside the editor's program file: read into its own
// glyph table and installed in the adapter.

#include <string>

#include "fontfile/font_types.h"

namespace fontfile {

extern FontImage DefaultFontImage;

// The program file's name with its extension replaced by "dat", or ".dat"
// added when it has none.
std::string DefaultFontFileName(const std::string& program_path);

// Where the default font file is read from: beside the program, else in the
// installed data folder.
std::string DefaultFontFilePath();

void LoadDefaultFont();

}  // namespace fontfile
