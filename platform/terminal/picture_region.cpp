#include "platform/terminal/picture_region.h"

#include <array>

#include "platform/display/renderer.h"

namespace platform {
namespace {

// Each channel of the 16 colours is 00, 55, AA or FF, so the top two bits of
// the three channels tell them apart.
int KeyOf(uint32_t argb) {
  return static_cast<int>(((argb >> 18) & 0x30) | ((argb >> 12) & 0x0C) | ((argb >> 6) & 0x03));
}

const std::array<uint8_t, 64>& IndexTable() {
  static const std::array<uint8_t, 64> table = [] {
    std::array<uint8_t, 64> built{};
    for (int index = 0; index < 16; ++index) built[static_cast<size_t>(KeyOf(VgaPaletteColour(index)))] = static_cast<uint8_t>(index);
    return built;
  }();
  return table;
}

}  // namespace

int PaletteIndexOf(uint32_t argb) { return IndexTable()[static_cast<size_t>(KeyOf(argb))]; }

}  // namespace platform
