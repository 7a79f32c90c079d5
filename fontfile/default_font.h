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
// data folder relative to the program's real location (../share/tulka from
// bin/), else in the data folder of the configured install prefix.
std::string DefaultFontFilePath();

// Reads the default font and installs it; a file that cannot be opened or read
// ends the run with its run-time error.
void LoadDefaultFont();

// The same, but a failure is given back (and the installed font stays as it
// was) instead of ending the run; code 0 when the font was loaded.
struct DefaultFontFailure {
  int code = 0;
  std::string what;
  std::string path;
};
DefaultFontFailure TryLoadDefaultFont();

}  // namespace fontfile
