#pragma once
// A rectangle of the renderer's picture that a graphics protocol sends, in
// the picture's own dots (before scaling), and the palette index of a dot.

#include <cstdint>

namespace platform {

struct PictureRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRegion&, const PictureRegion&) = default;
};

// The index (0-15) of one of the renderer's 16 colours.
int PaletteIndexOf(uint32_t argb);

}  // namespace platform
