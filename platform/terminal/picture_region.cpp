#include "platform/terminal/picture_region.h"

#include "platform/display/renderer.h"

namespace platform {

const PaletteIndices& ThePaletteIndices() {
  static const PaletteIndices indices = [] {
    PaletteIndices built;
    for (int index = 0; index < 16; ++index) {
      const uint32_t colour = VgaPaletteColour(index);
      built.table[((colour >> 18) & 0x30) | ((colour >> 12) & 0x0C) | ((colour >> 6) & 0x03)] =
          static_cast<uint8_t>(index);
    }
    return built;
  }();
  return indices;
}

int PaletteIndexOf(uint32_t argb) { return ThePaletteIndices().Of(argb); }

}  // namespace platform
