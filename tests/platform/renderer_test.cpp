#include "platform/display/renderer.h"

#include <gtest/gtest.h>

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
    vga_.cursor_start = 0x20;                         // no cursor unless a test sets one
  }

  void SetGlyphRow(uint8_t character, int scan_line, uint8_t bits) {
    vga_.Glyph(character)[scan_line] =
        bits;
  }
  void FillGlyph(uint8_t character, uint8_t bits) {
    for (int line = 0; line < kGlyphHeight; ++line) SetGlyphRow(character, line, bits);
  }

  void Render(bool blink_on = true, bool cursor_on = true) {
    RenderScreen(vga_, frame_->data(), blink_on, cursor_on);
  }
  uint32_t Pixel(int x, int y) const {
    return (*frame_)[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)];
  }
  // The nine dots of one scan line of a cell.
  std::vector<uint32_t> CellLine(int column, int row, int scan_line) const {
    std::vector<uint32_t> dots;
    for (int dot = 0; dot < kCellWidth; ++dot) {
      dots.push_back(Pixel(column * kCellWidth + dot, row * kGlyphHeight + scan_line));
    }
    return dots;
  }

  Vga vga_;
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
};

TEST_F(RendererTest, GlyphBitsLandOnTheirDotsBitSevenFirst) {
  SetGlyphRow('A', 3, 0xA1);  // 1010 0001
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
    uint8_t character;
    uint8_t bits;
    bool ninth_lit;
  };
  constexpr Case kCases[] = {
      {0xBF, 0xFF, false}, {0xC0, 0xFF, true}, {0xC4, 0x01, true}, {0xC4, 0xFE, false},
      {0xDB, 0xFF, true},  {0xDF, 0xFF, true}, {0xE0, 0xFF, false}, {0x41, 0x01, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.character));
    FillGlyph(c.character, c.bits);
    vga_.At(0, 0) = {c.character, 0x0F};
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
    vga_.At(colour, 0) = {0xDB, static_cast<uint8_t>(colour)};     // text colour
    vga_.At(colour, 1) = {0, static_cast<uint8_t>(colour << 4)};   // background, bit 7 is blink
  }
  Render();
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(Pixel(colour * kCellWidth + 4, 8), kPalette[colour]);
    EXPECT_EQ(Pixel(colour * kCellWidth + 4, kGlyphHeight + 8), kPalette[colour & 7]);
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

TEST_F(RendererTest, CursorCoversItsScanLinesInTheTextColour) {
  struct Case {
    const char* name;
    uint8_t start;
    uint8_t end;
    bool cursor_on;
    uint32_t lines;  // bit n: scan line n shows the cursor
  };
  constexpr Case kCases[] = {
      {"ordinary", 6, 7, true, 0x00C0},
      {"one line", 0, 0, true, 0x0001},
      {"tall block", 0, 6, true, 0x007F},
      {"blink phase off", 6, 7, false, 0},
      {"hidden", 0x26, 7, true, 0},
      {"end register's skew bits ignored", 6, 0x67, true, 0x00C0},
      {"end past the cell", 14, 31, true, 0xC000},
      {"start past the cell", 16, 31, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Bottom right, so drawing past the cell would leave the frame.
    vga_.At(79, 24) = {0, 0x1E};
    vga_.cursor_column = 79;
    vga_.cursor_row = 24;
    vga_.cursor_start = c.start;
    vga_.cursor_end = c.end;
    Render(true, c.cursor_on);
    for (int line = 0; line < kGlyphHeight; ++line) {
      SCOPED_TRACE(line);
      EXPECT_EQ(CellLine(79, 24, line), std::vector<uint32_t>(9, (c.lines >> line) & 1 ? kYellow : kBlue));
    }
  }
}

TEST_F(RendererTest, CursorOffTheScreenIsNotDrawn) {
  vga_.cursor_start = 0;
  vga_.cursor_end = 15;
  vga_.cursor_column = 80;
  vga_.cursor_row = 24;
  Render();
  for (size_t i = 0; i < static_cast<size_t>(kFrameWidth) * kFrameHeight; ++i) ASSERT_EQ((*frame_)[i], kBlack);
}

}  // namespace
}  // namespace platform
