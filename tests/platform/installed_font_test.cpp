#include "platform/machine/installed_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/vga.h"

namespace platform {
namespace {

// A font's shape and the cursor lines the BIOS gives cells of its height.
struct Shape {
  int height;
  int count;
  int cursor_start;
  int cursor_end;
};

// A run that leaves a font of the shape installed, then the next run's start
// in a fresh adapter (mode 3: the ROM font, the 16-line cursor).
class InstalledFontTest : public testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tulka-installed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    state_ = pattern;
    setenv("TULKA_STATE_DIR", state_.c_str(), 1);
    BiosSetMode3();
  }
  void TearDown() override {
    BiosSetMode3();
    std::filesystem::remove_all(state_);
    unsetenv("TULKA_STATE_DIR");
  }

  std::string state_;
};

TEST_P(InstalledFontTest, TheNextRunStartsWithTheFontAndTheCursorTheBiosGivesItsHeight) {
  const auto [height, count, cursor_start, cursor_end] = GetParam();
  std::vector<uint8_t> glyphs(static_cast<size_t>(height * count));
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 11 + 1);
  LoadInstalledFont();
  StoreFont(TheVga(), glyphs.data(), count, height);
  ASSERT_EQ(SaveInstalledFont(), "");

  BiosSetMode3();
  LoadInstalledFont();
  const Vga& vga = TheVga();
  EXPECT_EQ(vga.glyph_height, height);
  EXPECT_EQ(vga.glyph_count, count);
  EXPECT_EQ(InstalledGlyphs(vga), glyphs);
  EXPECT_EQ(vga.cursor_start, cursor_start);
  EXPECT_EQ(vga.cursor_end, cursor_end);
}

INSTANTIATE_TEST_SUITE_P(Shapes, InstalledFontTest,
                         testing::Values(Shape{8, 256, 6, 7}, Shape{14, 256, 11, 12}, Shape{32, 256, 29, 30},
                                         Shape{16, 512, 13, 14}, Shape{8, 512, 6, 7}, Shape{18, 512, 15, 16}),
                         [](const testing::TestParamInfo<Shape>& shape) {
                           return "8x" + std::to_string(shape.param.height) + "x" +
                                  std::to_string(shape.param.count);
                         });

}  // namespace
}  // namespace platform
