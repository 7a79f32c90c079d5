#include "fontfile/bitmap_font.h"

#include <algorithm>

namespace fontfile {

BitmapFont BlankFont(int width, int height, int count) {
  BitmapFont font;
  font.width = width;
  font.height = height;
  font.bits.assign(static_cast<size_t>(font.GlyphBytes()) * static_cast<size_t>(count), 0);
  return font;
}

BitmapFont FontOfImage(const FontImage& glyphs) {
  BitmapFont font = BlankFont(8, 16, 256);
  std::copy(glyphs.begin(), glyphs.end(), font.bits.begin());
  return font;
}

FontImage ImageOfFont(const BitmapFont& font) {
  FontImage glyphs{};
  std::copy_n(font.bits.begin(), glyphs.size(), glyphs.begin());
  return glyphs;
}

std::string SizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string SizeOutside(std::string_view kind, int64_t width, int64_t height) {
  return "The " + std::string(kind) + " font's glyphs are " + std::to_string(width) + "x" +
         std::to_string(height) + "; fonts of up to " + SizeName(kMaxFontWidth, kMaxFontHeight) +
         " pixels convert.";
}

std::string SizeRefusal(int64_t glyphs, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string font = glyphs < 0 ? "The font's glyphs are " + size
                                      : "The font has " + std::to_string(glyphs) + " glyphs of " + size;
  return font + "; the TULKA format holds 256 glyphs of 8x16.";
}

}  // namespace fontfile
