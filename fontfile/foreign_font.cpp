#include "fontfile/foreign_font.h"

namespace fontfile {

std::string SizeRefusal(int64_t glyphs, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string font = glyphs < 0 ? "The font's glyphs are " + size
                                      : "The font has " + std::to_string(glyphs) + " glyphs of " + size;
  return font + "; only fonts of 256 glyphs of 8x16 convert.";
}

}  // namespace fontfile
