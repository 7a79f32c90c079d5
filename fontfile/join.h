#pragma once
// The join: the glyphs of an old 128-glyph file become the upper half of a
// 256-glyph file, which is re-created with them. Ends the run.

#include <string>

namespace fontfile {

[[noreturn]] void JoinFontFiles(const std::string& half_font_path, const std::string& full_font_path);

}  // namespace fontfile
