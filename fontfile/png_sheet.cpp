#include "fontfile/png_sheet.h"

#include <string>

namespace fontfile {
namespace {

constexpr int kColumns = 16;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kGrid = 0xFF808080;

// The sheet's pixel of the glyph's top left corner.
int CellX(int position) { return 1 + (position % kColumns) * (kCellWidth + 1); }
int CellY(int position) { return 1 + (position / kColumns) * (kCellHeight + 1); }

// Dark means below mid-grey in brightness (ITU-R BT.601 weights);
// transparent pixels are paper.
bool IsInk(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  const uint32_t red = (pixel >> 16) & 0xFF;
  const uint32_t green = (pixel >> 8) & 0xFF;
  const uint32_t blue = pixel & 0xFF;
  return alpha >= 0x80 && red * 299 + green * 587 + blue * 114 < 128 * 1000;
}

}  // namespace

std::vector<uint32_t> SheetPixels(const FontImage& glyphs) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSheetWidth) * kSheetHeight, kGrid);
  for (int position = 0; position < 256; ++position) {
    for (int row = 0; row < kCellHeight; ++row) {
      const uint8_t bits = glyphs[static_cast<size_t>(position * kCellHeight + row)];
      uint32_t* line = pixels.data() + static_cast<size_t>(CellY(position) + row) * kSheetWidth + CellX(position);
      for (int column = 0; column < kCellWidth; ++column) line[column] = (bits & (0x80 >> column)) ? kInk : kPaper;
    }
  }
  return pixels;
}

ForeignFont ReadSheet(const uint32_t* pixels, int width, int height) {
  if (width != kSheetWidth || height != kSheetHeight) {
    return Refusal("The picture is " + std::to_string(width) + "x" + std::to_string(height) +
                   "; a sheet of 16x16 glyphs with its grid is 145x273.");
  }
  ForeignFont font;
  for (int position = 0; position < 256; ++position) {
    for (int row = 0; row < kCellHeight; ++row) {
      const uint32_t* line = pixels + static_cast<size_t>(CellY(position) + row) * kSheetWidth + CellX(position);
      uint8_t bits = 0;
      for (int column = 0; column < kCellWidth; ++column) {
        if (IsInk(line[column])) bits = static_cast<uint8_t>(bits | (0x80 >> column));
      }
      font.glyphs[static_cast<size_t>(position * kCellHeight + row)] = bits;
    }
  }
  return font;
}

}  // namespace fontfile
