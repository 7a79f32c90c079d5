#include "platform/display/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000AA;
constexpr uint32_t kRed = 0xFFAA0000;
constexpr uint32_t kYellow = 0xFFFFFF55;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    for (Cell& cell : vga_.cells) cell = {0, 0x07};  // glyph 0 stays blank
    vga_.cursor_start = 0x20;                        // no cursor unless a test sets one
  }

  void SetGlyphRow(int code, int scan_line, uint8_t bits) { vga_.Glyph(code)[scan_line] = bits; }
  void FillGlyph(int code, uint8_t bits) {
    for (int line = 0; line < vga_.glyph_height; ++line) SetGlyphRow(code, line, bits);
  }

  void Render(bool blink_on = true, bool cursor_on = true) {
    RenderScreen(vga_, frame_->data(), blink_on, cursor_on);
  }
  uint32_t Pixel(int x, int y) const {
    return (*frame_)[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)];
  }
  // The nine dots of one of the picture's lines of a cell (two of them show
  // each scan line of an 8-line cell).
  std::vector<uint32_t> CellLine(int column, int row, int line) const {
    std::vector<uint32_t> dots;
    for (int dot = 0; dot < kCellWidth; ++dot) {
      dots.push_back(Pixel(column * kCellWidth + dot, row * CellHeight(vga_) + line));
    }
    return dots;
  }

  // Whether the frame's lines below the picture still hold the white that
  // a test filled it with.
  bool UntouchedBelowThePicture() const {
    const auto below = frame_->begin() + static_cast<std::ptrdiff_t>(kFrameWidth) * FrameHeight(vga_);
    return std::all_of(below, frame_->end(), [](uint32_t pixel) { return pixel == kWhite; });
  }

  Vga vga_;
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
};

TEST_F(RendererTest, GlyphBitsLandOnTheirDotsBitSevenFirst) {
  SetGlyphRow('A', 3, 0xA1);    // 1010 0001
  vga_.At(2, 1) = {'A', 0x1E};  // yellow on blue
  Render();
  const uint32_t Y = kYellow, B = kBlue;
  EXPECT_EQ(CellLine(2, 1, 3), (std::vector<uint32_t>{Y, B, Y, B, B, B, B, Y, B}));
  EXPECT_EQ(CellLine(2, 1, 2), std::vector<uint32_t>(9, B));
  EXPECT_EQ(CellLine(1, 1, 3), std::vector<uint32_t>(9, kBlack));
  EXPECT_EQ(CellLine(3, 1, 3), std::vector<uint32_t>(9, kBlack));
}

TEST_F(RendererTest, NinthDotCopiesTheEighthOnlyForLineGraphics) {
  struct Case {
    int code;  // 256 on: the character of a second-half cell
    uint8_t bits;
    bool ninth_lit;
  };
  constexpr Case kCases[] = {
      {0xBF, 0xFF, false}, {0xC0, 0xFF, true},   {0xC4, 0x01, true},  {0xC4, 0xFE, false},
      {0xDB, 0xFF, true},  {0xDF, 0xFF, true},   {0xE0, 0xFF, false}, {0x41, 0x01, false},
      {0x1C4, 0x01, true}, {0x141, 0x01, false},
  };
  vga_.glyph_count = kMaxGlyphCount;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    FillGlyph(c.code, c.bits);
    vga_.At(0, 0) = {static_cast<uint8_t>(c.code), 0x0F, c.code >= kGlyphCount};
    Render();
    EXPECT_EQ(Pixel(7, 5), c.bits & 1 ? kWhite : kBlack);
    EXPECT_EQ(Pixel(8, 5), c.ninth_lit ? kWhite : kBlack);
  }
}

TEST_F(RendererTest, AttributesPickThePaletteColours) {
  constexpr uint32_t kPalette[16] = {
      0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
  };
  FillGlyph(0xDB, 0xFF);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(VgaPaletteColour(colour), kPalette[colour]);
    EXPECT_EQ(VgaPaletteColour(colour + 16), kPalette[colour]);
    vga_.At(colour, 0) = {0xDB, static_cast<uint8_t>(colour)};    // text colour
    vga_.At(colour, 1) = {0, static_cast<uint8_t>(colour << 4)};  // background, bit 7 is blink
  }
  Render();
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(Pixel(colour * kCellWidth + 4, 8), kPalette[colour]);
    EXPECT_EQ(Pixel(colour * kCellWidth + 4, CellHeight(vga_) + 8), kPalette[colour & 7]);
  }
}

TEST_F(RendererTest, BlinkingTextVanishesInTheOffPhase) {
  FillGlyph('X', 0xFF);
  vga_.At(0, 0) = {'X', 0xCE};  // blinking yellow on red
  vga_.At(1, 0) = {'X', 0x4E};  // the same, steady
  Render(true);
  EXPECT_EQ(Pixel(3, 3), kYellow);
  EXPECT_EQ(Pixel(kCellWidth + 3, 3), kYellow);
  Render(false);
  EXPECT_EQ(Pixel(3, 3), kRed);
  EXPECT_EQ(Pixel(kCellWidth + 3, 3), kYellow);
}

// A cell's scan lines at every height: 16 and 14 lines one picture line
// each, 8 lines two (a VGA shows 8x8 text as 200-line text), 32 lines the
// tallest picture. The generator's slot lines past the height are not drawn,
// and nothing is drawn below the picture.
struct HeightCase {
  int height;
  int cell_height;
  int frame_height;
};

class RendererHeightTest : public RendererTest, public ::testing::WithParamInterface<HeightCase> {};

INSTANTIATE_TEST_SUITE_P(Heights, RendererHeightTest,
                         ::testing::Values(HeightCase{16, 16, 400}, HeightCase{8, 16, 400},
                                           HeightCase{14, 14, 350}, HeightCase{32, 32, 800}),
                         [](const ::testing::TestParamInfo<HeightCase>& run) {
                           return std::to_string(run.param.height) + "Lines";
                         });

TEST_P(RendererHeightTest, EachScanLineOfTheGlyphFillsItsLinesOfTheCell) {
  const HeightCase c = GetParam();
  vga_.glyph_height = static_cast<uint8_t>(c.height);
  EXPECT_EQ(ScanLineRepeat(vga_), c.cell_height / c.height);
  EXPECT_EQ(CellHeight(vga_), c.cell_height);
  EXPECT_EQ(FrameHeight(vga_), c.frame_height);
  for (int line = 0; line < kMaxGlyphHeight; ++line) {
    SetGlyphRow('A', line, line < c.height ? static_cast<uint8_t>(line + 1) : 0xFF);
  }
  vga_.At(2, 1) = {'A', 0x1E};
  vga_.At(79, 24) = {'A', 0x1E};
  frame_->fill(kWhite);
  Render();
  for (int line = 0; line < c.cell_height; ++line) {
    SCOPED_TRACE(line);
    const int bits = line * c.height / c.cell_height + 1;
    std::vector<uint32_t> dots;
    for (int dot = 0; dot < 8; ++dot) dots.push_back((bits >> (7 - dot)) & 1 ? kYellow : kBlue);
    dots.push_back(kBlue);
    EXPECT_EQ(CellLine(2, 1, line), dots);
    EXPECT_EQ(CellLine(79, 24, line), dots);
    EXPECT_EQ(CellLine(2, 2, line), std::vector<uint32_t>(9, kBlack)) << "the slot's lines past the height";
  }
  EXPECT_TRUE(UntouchedBelowThePicture());
}

TEST_F(RendererTest, CursorCoversItsScanLinesInTheTextColour) {
  struct Case {
    const char* name;
    int height;
    uint8_t start;
    uint8_t end;
    bool cursor_on;
    uint32_t lines;  // bit n: line n of the cell's picture shows the cursor
  };
  constexpr Case kCases[] = {
      {"ordinary", 16, 6, 7, true, 0x00C0},
      {"one line", 16, 0, 0, true, 0x0001},
      {"tall block", 16, 0, 6, true, 0x007F},
      {"blink phase off", 16, 6, 7, false, 0},
      {"hidden", 16, 0x26, 7, true, 0},
      {"end register's skew bits ignored", 16, 6, 0x67, true, 0x00C0},
      {"end past the cell", 16, 14, 31, true, 0xC000},
      {"start past the cell", 16, 16, 31, true, 0},
      {"8 lines: each scan line twice", 8, 6, 7, true, 0xF000},
      {"8 lines: a block", 8, 0, 31, true, 0xFFFF},
      {"8 lines: start past the cell", 8, 8, 15, true, 0},
      {"14 lines: the BIOS's", 14, 11, 12, true, 0x1800},
      {"14 lines: end past the cell", 14, 12, 31, true, 0x3000},
      {"14 lines: start past the cell", 14, 14, 15, true, 0},
      {"32 lines: the BIOS's", 32, 29, 30, true, 0x60000000},
      {"32 lines: a block", 32, 0, 31, true, 0xFFFFFFFF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vga_.glyph_height = static_cast<uint8_t>(c.height);
    // Bottom right, so drawing past the cell would leave the picture.
    vga_.At(79, 24) = {0, 0x1E};
    vga_.cursor_column = 79;
    vga_.cursor_row = 24;
    vga_.cursor_start = c.start;
    vga_.cursor_end = c.end;
    frame_->fill(kWhite);
    Render(true, c.cursor_on);
    for (int line = 0; line < CellHeight(vga_); ++line) {
      SCOPED_TRACE(line);
      EXPECT_EQ(CellLine(79, 24, line), std::vector<uint32_t>(9, (c.lines >> line) & 1 ? kYellow : kBlue));
    }
    EXPECT_TRUE(UntouchedBelowThePicture());
  }
}

TEST_F(RendererTest, SecondHalfCellsShowGlyphsFrom256On) {
  vga_.glyph_count = kMaxGlyphCount;
  FillGlyph('A', 0x0F);
  FillGlyph(kGlyphCount + 'A', 0xF0);
  vga_.At(0, 0) = {'A', 0x0F};
  vga_.At(1, 0) = {'A', 0x0F, true};
  Render();
  const uint32_t W = kWhite, K = kBlack;
  EXPECT_EQ(CellLine(0, 0, 5), (std::vector<uint32_t>{K, K, K, K, W, W, W, W, K}));
  EXPECT_EQ(CellLine(1, 0, 5), (std::vector<uint32_t>{W, W, W, W, K, K, K, K, K}));
}

TEST_F(RendererTest, CursorOffTheScreenIsNotDrawn) {
  vga_.cursor_start = 0;
  vga_.cursor_end = 15;
  vga_.cursor_column = 80;
  vga_.cursor_row = 24;
  Render();
  for (size_t i = 0; i < static_cast<size_t>(kFrameWidth) * FrameHeight(vga_); ++i)
    ASSERT_EQ((*frame_)[i], kBlack);
}

}  // namespace
}  // namespace platform
