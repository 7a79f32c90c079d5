#include "fontfile/png_sheet.h"

#include <array>

#include "platform/display/png_image.h"

namespace fontfile {
namespace {

constexpr int kColumns = 16;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The sheet's palette: the grid is index 0, so a sheet of zero bytes is all
// grid and only the cells are drawn.
constexpr uint32_t kGrid = 0x808080;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kInk = 0x000000;
constexpr uint8_t kPaperIndex = 1;
constexpr uint8_t kInkIndex = 2;
constexpr int kBitsPerIndex = 2;
constexpr size_t kRowBytes = (kSheetWidth * kBitsPerIndex + 7) / 8;

// The sheet's pixel of the glyph's top left corner.
int CellX(int position) { return 1 + (position % kColumns) * (kCellWidth + 1); }
int CellY(int position) { return 1 + (position / kColumns) * (kCellHeight + 1); }

// Dark means below mid-grey in brightness (ITU-R BT.601 weights);
// transparent pixels are paper. Pixels are 0xAARRGGBB.
bool IsInk(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  const uint32_t red = (pixel >> 16) & 0xFF;
  const uint32_t green = (pixel >> 8) & 0xFF;
  const uint32_t blue = pixel & 0xFF;
  return alpha >= 0x80 && red * 299 + green * 587 + blue * 114 < 128 * 1000;
}

// A glyph row's eight pixels as 2-bit indices, the leftmost in the highest
// bits.
constexpr std::array<uint16_t, 256> kRowIndices = [] {
  std::array<uint16_t, 256> indices{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int column = 0; column < kCellWidth; ++column) {
      const int index = (bits & (0x80 >> column)) ? kInkIndex : kPaperIndex;
      indices[static_cast<size_t>(bits)] = static_cast<uint16_t>(indices[static_cast<size_t>(bits)] | index << (14 - 2 * column));
    }
  }
  return indices;
}();

// Puts a glyph row's indices into a row of the sheet at pixel x, where the
// row holds grid (index 0): they span three bytes at most.
void PutIndices(uint8_t* row, int x, uint16_t indices) {
  const uint32_t window = static_cast<uint32_t>(indices) << (8 - 2 * (x % 4));
  uint8_t* bytes = row + x / 4;
  bytes[0] = static_cast<uint8_t>(bytes[0] | window >> 16);
  bytes[1] = static_cast<uint8_t>(bytes[1] | window >> 8);
  bytes[2] = static_cast<uint8_t>(bytes[2] | window);
}

// The glyph row's bits from one row of the sheet's pixels. A sheet has few
// colours, mostly two, so the last colour found to be ink and the last found
// to be paper are kept.
class InkReader {
 public:
  uint8_t Bits(const uint32_t* pixels) {
    uint8_t bits = 0;
    for (int column = 0; column < kCellWidth; ++column) {
      if (IsKnownInk(pixels[column])) bits = static_cast<uint8_t>(bits | (0x80 >> column));
    }
    return bits;
  }

 private:
  bool IsKnownInk(uint32_t pixel) {
    if (pixel == paper_) return false;
    if (pixel == ink_) return true;
    const bool ink = IsInk(pixel);
    (ink ? ink_ : paper_) = pixel;
    return ink;
  }

  uint32_t ink_ = 0xFF000000;
  uint32_t paper_ = 0xFFFFFFFF;
};

}  // namespace

std::string WriteSheet(const FontImage& glyphs) {
  platform::PalettePicture sheet{.width = kSheetWidth,
                                 .height = kSheetHeight,
                                 .bits = kBitsPerIndex,
                                 .rows = std::vector<uint8_t>(kRowBytes * kSheetHeight, 0),
                                 .palette = {kGrid, kPaper, kInk}};
  for (int position = 0; position < 256; ++position) {
    for (int row = 0; row < kCellHeight; ++row) {
      const uint8_t bits = glyphs[static_cast<size_t>(position * kCellHeight + row)];
      PutIndices(sheet.rows.data() + static_cast<size_t>(CellY(position) + row) * kRowBytes, CellX(position),
                 kRowIndices[bits]);
    }
  }
  return platform::EncodePalettePng(sheet);
}

ForeignFont ReadSheet(std::string_view png) {
  ForeignFont font;
  InkReader ink;
  const platform::PngRead read =
      platform::ReadPng(png, kSheetWidth, kSheetHeight, [&font, &ink](int y, const uint32_t* pixels) {
        const int row = y % (kCellHeight + 1) - 1;
        if (row < 0) return;  // a grid line
        for (int column = 0; column < kColumns; ++column) {
          const int position = y / (kCellHeight + 1) * kColumns + column;
          font.glyphs[static_cast<size_t>(position * kCellHeight + row)] = ink.Bits(pixels + CellX(position));
        }
      });
  switch (read.status) {
    case platform::PngRead::Status::kRead: return font;
    case platform::PngRead::Status::kOtherSize:
      return Refusal("The picture is " + std::to_string(read.width) + "x" + std::to_string(read.height) +
                     "; a sheet of 16x16 glyphs with its grid is 145x273.");
    case platform::PngRead::Status::kBroken: break;
  }
  return Refusal("The PNG file is damaged.");
}

}  // namespace fontfile
