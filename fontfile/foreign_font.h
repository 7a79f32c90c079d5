#pragma once
// A font read from a format of the world outside DOS (PSF, BDF, a PNG sheet):
// its 256 glyphs of 8x16, its comment where the format carries one, or the
// line that says why it was refused.

#include <string>

#include "fontfile/font_types.h"

namespace fontfile {

struct ForeignFont {
  FontImage glyphs{};
  CommentBlock comment{};
  bool has_comment = false;
  std::string refusal;  // empty when the font was read

  bool Refused() const { return !refusal.empty(); }
};

inline ForeignFont Refusal(std::string line) {
  ForeignFont font;
  font.refusal = std::move(line);
  return font;
}

// The line for a font of another size than 256 glyphs of 8x16.
std::string SizeRefusal(int64_t glyphs, int64_t width, int64_t height);

}  // namespace fontfile
