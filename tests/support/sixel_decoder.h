#pragma once
// Reads a sixel image (the body of a device control string: parameters, q,
// then the sixel data, without ESC P and ESC backslash) and paints it onto a
// canvas at a pixel position. Colour registers are set in RGB percent (2) or
// HLS (1); dots never set stay as the canvas was (the transparent background
// of P2 = 1). The colour a percentage shows is the nearest of 0-255.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct SixelResult {
  bool ok = false;
  std::string error;
  int width = 0;  // from the raster attributes
  int height = 0;
};

// The colour a terminal shows for a register set from this colour by a
// program that writes whole percents (as ours does): AAh comes back as ABh.
uint32_t ThroughPercent(uint32_t argb);

// The colour registers: an image's own (a fresh set each image, xterm's
// default), or the terminal's, shared by every image (mlterm; xterm after
// CSI ? 1070 l). A dot in a register never set is an error.
struct SixelRegisters {
  std::array<uint32_t, 256> colours{};
  std::bitset<256> set;
};

SixelResult PaintSixel(std::string_view body, std::vector<uint32_t>& canvas, int canvas_width,
                       int canvas_height, int x, int y);
SixelResult PaintSixel(std::string_view body, std::vector<uint32_t>& canvas, int canvas_width,
                       int canvas_height, int x, int y, SixelRegisters& registers);

}  // namespace testing_support
