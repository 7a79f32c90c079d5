#include "screens/font_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "adapter/char_generator.h"
#include "platform/machine/vga.h"
#include "screens/editor_state.h"
#include "tests/support/machine.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

// The history on a patterned font loaded in the adapter of a fresh machine.
class FontHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(16, 256); }
  void TearDown() override { ClearFontHistory(); }

  static void Start(int height, int count) {
    testing_support::FreshMachine();
    FontImage = testing_support::PatternedFont(height, count);
    adapter::LoadAdapterFont(FontImage.bits, FontImage.height);
    ClearFontHistory();
  }

  // One step that sets every line of the glyphs from first on to value.
  static void FillStep(int first, int count, uint8_t value) {
    BeginFontStep();
    for (int code = first; code < first + count; ++code) TouchGlyph(code);
    std::fill_n(FontImage.Glyph(first), count * FontImage.GlyphBytes(), value);
    EndFontStep();
  }

  static std::vector<uint8_t> AdapterGlyph(int code) {
    const uint8_t* glyph = platform::TheVga().Glyph(code);
    return {glyph, glyph + FontImage.height};
  }
  static std::vector<uint8_t> FontGlyph(int code) {
    return {FontImage.Glyph(code), FontImage.Glyph(code) + FontImage.height};
  }
};

TEST_F(FontHistoryTest, UndoAndRedoPutTheGlyphsBackInTheFontAndTheAdapter) {
  const std::vector<uint8_t> before = FontImage.bits;
  FillStep(65, 3, 0xAA);
  const std::vector<uint8_t> after = FontImage.bits;
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(code, 65);
  EXPECT_EQ(FontImage.bits, before);
  for (int c = 65; c < 68; ++c) EXPECT_EQ(AdapterGlyph(c), FontGlyph(c)) << c;
  ASSERT_TRUE(RedoFontStep(code));
  EXPECT_EQ(code, 65);
  EXPECT_EQ(FontImage.bits, after);
  for (int c = 65; c < 68; ++c) EXPECT_EQ(AdapterGlyph(c), std::vector<uint8_t>(16, 0xAA)) << c;
  EXPECT_FALSE(RedoFontStep(code));
}

TEST_F(FontHistoryTest, GlyphZeroChangesInTheFontButIsNeverSentToTheAdapter) {
  const std::vector<uint8_t> adapter_before = AdapterGlyph(0);
  FillStep(0, 2, 0xFF);
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  ASSERT_TRUE(RedoFontStep(code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FontGlyph(0), std::vector<uint8_t>(16, 0xFF));
  EXPECT_EQ(AdapterGlyph(0), adapter_before);
  EXPECT_EQ(AdapterGlyph(1), std::vector<uint8_t>(16, 0xFF));
}

TEST_F(FontHistoryTest, StepThatChangedNothingIsNotKept) {
  FillStep(10, 1, 0x11);
  BeginFontStep();
  TouchGlyph(20);
  EndFontStep();
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(code, 10);
  EXPECT_FALSE(UndoFontStep(code));
}

TEST_F(FontHistoryTest, GlyphTouchedTwiceKeepsItsFirstState) {
  const std::vector<uint8_t> before = FontImage.bits;
  BeginFontStep();
  TouchGlyph(30);
  FontImage.Glyph(30)[0] ^= 0xFF;
  TouchGlyph(30);
  FontImage.Glyph(30)[1] ^= 0xFF;
  EndFontStep();
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(FontImage.bits, before);
}

TEST_F(FontHistoryTest, NewStepForgetsTheStepsUndone) {
  FillStep(1, 1, 0x01);
  FillStep(2, 1, 0x02);
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  FillStep(3, 1, 0x03);
  EXPECT_FALSE(RedoFontStep(code));
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(code, 3);
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(UndoFontStep(code));
}

TEST_F(FontHistoryTest, ClearForgetsEveryStep) {
  FillStep(1, 1, 0x01);
  FillStep(2, 1, 0x02);
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  ClearFontHistory();
  EXPECT_FALSE(UndoFontStep(code));
  EXPECT_FALSE(RedoFontStep(code));
  EXPECT_EQ(FontHistoryBytes(), 0u);
}

// Well over a thousand one-glyph steps of the tallest glyphs are all kept,
// and undone give the font at the start.
TEST_F(FontHistoryTest, ThousandAndMoreTallGlyphStepsAreAllUndone) {
  Start(32, 512);
  const std::vector<uint8_t> start = FontImage.bits;
  constexpr int kSteps = 1500;
  for (int i = 0; i < kSteps; ++i) FillStep(i % 512, 1, static_cast<uint8_t>(i / 512 + 1));
  int code = -1;
  int undone = 0;
  while (UndoFontStep(code)) ++undone;
  EXPECT_EQ(undone, kSteps);
  EXPECT_EQ(FontImage.bits, start);
}

// A long run of the largest steps (every glyph of a 512-glyph font of 32
// lines) stays within the bound; the newest steps are the ones kept.
TEST_F(FontHistoryTest, HistoryBytesStayBoundedOverALongRun) {
  Start(32, 512);
  size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    FillStep(0, 512, static_cast<uint8_t>(i));
    most = std::max(most, FontHistoryBytes());
  }
  EXPECT_LE(most, kHistoryBytes);
  EXPECT_GT(FontHistoryBytes(), 0u);
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(FontGlyph(0), std::vector<uint8_t>(32, static_cast<uint8_t>(298)));
}

}  // namespace
}  // namespace screens
