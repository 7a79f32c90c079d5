// The headless pictures of the character table and of the glyph editor on
// fonts of 8, 14 and 32 lines, each compared dot for dot with its PNG in
// tests/screens/fixtures. When a change is meant to change them, write them
// anew with
//   TULKA_UPDATE_PICTURES=1 build/tests/screens_tests --gtest_filter='Pictures/*'
// and look at every one before it is committed. A picture that differs is
// written to build/tests/screens-pictures/ for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "fontfile/bitmap_font.h"
#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "tests/support/screen_picture.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

constexpr int kScriptUsedUp = 255;

// Debian's alt-8x16 (code page 866) with every scan line twice: a font of 32
// lines whose glyphs are known shapes.
fontfile::BitmapFont DoubledAlt16() {
  const fontfile::BitmapFont alt = testing_support::ConsoleFont("alt-8x16.psf.gz");
  if (alt.Count() == 0) return alt;
  fontfile::BitmapFont font = fontfile::BlankFont(8, 32, alt.Count());
  for (int code = 0; code < alt.Count(); ++code) {
    for (int y = 0; y < 32; ++y) font.Glyph(code)[y] = alt.Glyph(code)[y / 2];
  }
  return font;
}

fontfile::BitmapFont FullCyrSlav8() { return testing_support::ConsoleFont("FullCyrSlav-VGA8.psf.gz"); }
fontfile::BitmapFont FullCyrSlav14() { return testing_support::ConsoleFont("FullCyrSlav-VGA14.psf.gz"); }

// The glyph editor opens on A (65) in the first half; on the second half's
// Zhe (263) in the 512-glyph Cyrillic font, whose table shows that half.
constexpr const char* kOnA = "<Up><Right>";
constexpr const char* kOnZhe = "<PgDn><Up><Up><Right><Right><Right><Right><Right><Right><Right>";

struct PictureCase {
  const char* name;  // of the fixture file, without ".png"
  fontfile::BitmapFont (*font)();
  std::string keys;
  int height;  // of the picture
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) { return out << c.name; }

// In the editors the cursor is moved off the top left. On 32 lines line 11
// of A's left stroke is turned off and the cursor stands on line 12 below
// it, so that their cell shows the cursor's line on and the other off.
const PictureCase kPictures[] = {
    {"table-8x8-512", FullCyrSlav8, kOnA, 400},
    {"editor-8x8-512", FullCyrSlav8, std::string(kOnA) + "<Enter><Right><Right><Down><Down>", 400},
    {"table-8x14-512-second-half", FullCyrSlav14, kOnZhe, 350},
    {"editor-8x14-512-second-half", FullCyrSlav14, std::string(kOnZhe) + "<Enter><Right><Right><Down><Down>",
     350},
    {"table-8x32", DoubledAlt16, kOnA, 800},
    {"editor-8x32", DoubledAlt16,
     std::string(kOnA) +
         "<Enter><Right><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Space><Down>",
     800},
};

class PictureTest : public testing_support::TableScreenTest,
                    public ::testing::WithParamInterface<PictureCase> {
 protected:
  PictureTest() : TableScreenTest("font.psf") {}
};

TEST_P(PictureTest, ScreenLooksAsItsFixture) {
  const PictureCase& c = GetParam();
  fontfile::BitmapFont font = c.font();
  if (font.Count() == 0) GTEST_SKIP() << "the console font is not installed";
  UseFont(std::move(font));
  ASSERT_EQ(RunTableScreen(c.keys), kScriptUsedUp);
  // The Created line's date and time are those of the run: the pictures
  // show them blank.
  platform::Vga vga = platform::TheVga();
  for (int column = 12; column < 34; ++column) vga.At(column, 15).character = ' ';
  ASSERT_EQ(platform::FrameHeight(vga), c.height);
  testing_support::ExpectPictureAsFixture(vga, c.name);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& picture) {
                           std::string name = picture.param.name;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace screens
