// The character generator: fonts of every height and 512 glyphs, and what a
// load changes besides the glyphs.

#include "platform/machine/vga.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/font_meaning.h"

namespace {

using namespace platform;

// count glyphs of height lines, each line holding its glyph's number plus
// the line's, so a glyph put at the wrong pitch shows.
std::vector<uint8_t> Font(int count, int height) {
  std::vector<uint8_t> glyphs(static_cast<size_t>(count * height));
  for (int glyph = 0; glyph < count; ++glyph) {
    for (int line = 0; line < height; ++line)
      glyphs[static_cast<size_t>(glyph * height + line)] = static_cast<uint8_t>(glyph + line * 7);
  }
  return glyphs;
}

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { BiosSetMode3(); }
};

struct LoadCase {
  int count, height;
  uint16_t glyph_count;
  uint8_t cursor_start, cursor_end;
};

class WholeFontLoadTest : public VgaTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(WholeFontLoadTest, SetsHeightCountAndTheBiosCursorOfThatHeight) {
  const LoadCase& c = GetParam();
  const std::vector<uint8_t> glyphs = Font(c.count, c.height);
  BiosLoadUserFont(glyphs.data(), c.count, 0, c.height);
  const Vga& vga = TheVga();
  EXPECT_EQ(vga.glyph_height, c.height);
  EXPECT_EQ(vga.glyph_count, c.glyph_count);
  EXPECT_EQ(vga.cursor_start, c.cursor_start);
  EXPECT_EQ(vga.cursor_end, c.cursor_end);
  EXPECT_EQ(InstalledGlyphs(vga), glyphs);
  EXPECT_EQ(vga.Glyph(c.count - 1)[c.height - 1], glyphs.back());
}

INSTANTIATE_TEST_SUITE_P(Heights, WholeFontLoadTest,
                         ::testing::Values(LoadCase{256, 16, 256, 13, 14}, LoadCase{256, 14, 256, 11, 12},
                                           LoadCase{256, 8, 256, 6, 7}, LoadCase{512, 32, 512, 29, 30},
                                           LoadCase{512, 16, 512, 13, 14}, LoadCase{256, 1, 256, 0, 0}));

TEST_F(VgaTest, AOneGlyphLoadKeepsHeightCountAndTheCursorTheProgramSet) {
  const std::vector<uint8_t> glyphs = Font(512, 14);
  BiosLoadUserFont(glyphs.data(), 512, 0, 14);
  BiosSetCursorShape(0x20, 0);
  const uint8_t changed[14] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                               0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  BiosLoadUserFont(changed, 1, 300, 14);
  const Vga& vga = TheVga();
  EXPECT_EQ(vga.glyph_height, 14);
  EXPECT_EQ(vga.glyph_count, 512);
  EXPECT_EQ(vga.cursor_start, 0x20) << "the hidden cursor stays hidden";
  EXPECT_EQ(vga.Glyph(300)[13], 0xFF);
  EXPECT_EQ(vga.Glyph(299)[0], glyphs[299 * 14]);
}

TEST_F(VgaTest, ASixteenLineFontLeavesTheCursorAsItWas) {
  BiosSetCursorShape(5, 6);
  const std::vector<uint8_t> glyphs = Font(256, 16);
  BiosLoadUserFont(glyphs.data(), 256, 0, 16);
  EXPECT_EQ(TheVga().cursor_start, 5);
  EXPECT_EQ(TheVga().cursor_end, 6);
}

TEST_F(VgaTest, AWholeFontLoadAndTheModeSetForgetWhatTheFontBeforeMeant) {
  const std::vector<uint8_t> glyphs = Font(256, 16);
  SetFontMeanings(GlyphMeanings(256, {U'A'}));
  BiosLoadUserFont(glyphs.data(), 1, 65, 16);
  EXPECT_FALSE(FontMeanings().empty()) << "one glyph changes no meaning";
  BiosLoadUserFont(glyphs.data(), 256, 0, 16);
  EXPECT_TRUE(FontMeanings().empty());
  SetFontMeanings(GlyphMeanings(256, {U'A'}));
  const uint32_t generation = FontMeaningsGeneration();
  BiosSetMode3();
  EXPECT_TRUE(FontMeanings().empty());
  EXPECT_NE(FontMeaningsGeneration(), generation);
}

TEST_F(VgaTest, TheModeSetBringsBackTheRomFontAtSixteenLines) {
  const std::vector<uint8_t> glyphs = Font(512, 8);
  BiosLoadUserFont(glyphs.data(), 512, 0, 8);
  EXPECT_FALSE(HoldsFont(TheVga(), RomFont()));
  BiosSetMode3();
  EXPECT_TRUE(HoldsFont(TheVga(), RomFont()));
  EXPECT_EQ(TheVga().glyph_count, 256);
  EXPECT_EQ(TheVga().cursor_start, 13);
}

}  // namespace
