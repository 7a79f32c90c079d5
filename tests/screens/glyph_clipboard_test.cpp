#include "screens/glyph_clipboard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/state_file.h"
#include "screens/editor_state.h"
#include "tests/support/machine.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

std::string ClipboardFile() { return platform::StateFilePath("clipboard.bin"); }

// A fresh machine's state folder without a clipboard file, and the
// clipboard to be read from it again.
class ClipboardFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshMachine();
    static_cast<void>(platform::RemoveStateFile(ClipboardFile()));
    ForgetClipboard();
  }
  void TearDown() override { ForgetClipboard(); }
};

TEST_F(ClipboardFileTest, NothingCopiedIsNoGlyphs) { EXPECT_EQ(Clipboard().Count(), 0); }

// Forgetting and reading again is what the next run of the editor does.
TEST_F(ClipboardFileTest, CopiedGlyphsAreReadBackFromTheStateFolder) {
  FontImage = testing_support::PatternedFont(14, 512);
  CopyGlyphs(250, 10);
  ForgetClipboard();
  const ClipboardGlyphs& read = Clipboard();
  EXPECT_EQ(read.height, 14);
  ASSERT_EQ(read.Count(), 10);
  EXPECT_EQ(read.bits, std::vector<uint8_t>(FontImage.Glyph(250), FontImage.Glyph(260)));
}

struct FitCase {
  int copied_height, height;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) {
  return out << c.copied_height << " lines into " << c.height;
}

class FitTest : public ClipboardFileTest, public ::testing::WithParamInterface<FitCase> {};

// The copied glyph's top lines, then blank lines; nothing is written past
// the height asked for.
TEST_P(FitTest, GlyphOfAnotherHeightTakesTopLinesOrBlanksBelow) {
  const auto [copied_height, height] = GetParam();
  FontImage = testing_support::PatternedFont(copied_height, 256);
  CopyGlyphs(65, 2);
  std::vector<uint8_t> out(33, 0xEE);
  FitClipboardGlyph(1, height, out.data());
  for (int y = 0; y < height; ++y) {
    const uint8_t expected = y < copied_height ? FontImage.Glyph(66)[y] : 0;
    EXPECT_EQ(out[static_cast<size_t>(y)], expected) << "line " << y;
  }
  EXPECT_EQ(out[static_cast<size_t>(height)], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Heights, FitTest,
                         ::testing::Values(FitCase{16, 16}, FitCase{16, 8}, FitCase{8, 16}, FitCase{32, 1},
                                           FitCase{1, 32}, FitCase{14, 16}));

struct DamageCase {
  const char* what;
  std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.what; }

const DamageCase kDamages[] = {
    {"empty", ""},
    {"head cut short", std::string("\x10\x01", 2)},
    {"height 0", std::string("\x00\x01\x00", 3)},
    {"height 33", std::string("\x21\x01\x00", 3) + std::string(33, 'a')},
    {"no glyphs", std::string("\x10\x00\x00", 3)},
    {"513 glyphs", std::string("\x01\x01\x02", 3) + std::string(513, 'a')},
    {"glyphs cut short", std::string("\x10\x02\x00", 3) + std::string(31, 'a')},
    {"bytes past the glyphs", std::string("\x10\x01\x00", 3) + std::string(17, 'a')},
};

class DamageTest : public ClipboardFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, DamagedFileIsNoClipboard) {
  ASSERT_EQ(platform::WriteStateFile(ClipboardFile(), GetParam().bytes), "");
  EXPECT_EQ(Clipboard().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, DamageTest, ::testing::ValuesIn(kDamages));

// The smallest file of the model's largest clipboard is read whole.
TEST_F(ClipboardFileTest, LargestClipboardIsRead) {
  ASSERT_EQ(
      platform::WriteStateFile(ClipboardFile(), std::string("\x20\x00\x02", 3) + std::string(512 * 32, 'z')),
      "");
  EXPECT_EQ(Clipboard().Count(), 512);
}

}  // namespace
}  // namespace screens
