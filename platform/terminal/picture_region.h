#pragma once
// A rectangle of the renderer's picture that a graphics protocol sends, in
// the picture's own dots (before scaling), and the palette index of a dot.

#include <array>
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

// The same as a table, for loops over many dots: each channel of the 16
// colours is 00, 55, AA or FF, so the top two bits of the three channels tell
// them apart.
struct PaletteIndices {
  std::array<uint8_t, 64> table{};
  uint8_t Of(uint32_t argb) const {
    return table[((argb >> 18) & 0x30) | ((argb >> 12) & 0x0C) | ((argb >> 6) & 0x03)];
  }
};
const PaletteIndices& ThePaletteIndices();

}  // namespace platform
