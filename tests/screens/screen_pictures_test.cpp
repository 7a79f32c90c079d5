// The headless pictures of the character table and of the glyph editor on
// fonts of 8, 14 and 32 lines, each compared dot for dot with its PNG in
// tests/screens/fixtures. When a change is meant to change them, write them
// anew with
//   TULKA_UPDATE_PICTURES=1 build/tests/screens_tests --gtest_filter='Pictures/*'
// and look at every one before it is committed. A picture that differs is
// written to build/tests/screens-pictures/ for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "platform/display/png_image.h"
#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "tests/support/program_run.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

namespace fs = std::filesystem;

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
    {"editor-8x14-512-second-half", FullCyrSlav14, std::string(kOnZhe) + "<Enter><Right><Right><Down><Down>", 350},
    {"table-8x32", DoubledAlt16, kOnA, 800},
    {"editor-8x32", DoubledAlt16,
     std::string(kOnA) + "<Enter><Right><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Space><Down>",
     800},
};

fs::path FixturePath(const std::string& name) {
  return fs::path(TULKA_SOURCE_DIR) / "tests" / "screens" / "fixtures" / (name + ".png");
}

// The fixture's dots, or none when it is missing or not a picture of that size.
std::vector<uint32_t> FixtureDots(const std::string& name, int height) {
  std::vector<uint32_t> dots;
  const std::string png = testing_support::ReadFile(FixturePath(name));
  const auto wanted = [height](int w, int h) { return w == platform::kFrameWidth && h == height; };
  const auto row = [&dots](int, const uint32_t* pixels) {
    dots.insert(dots.end(), pixels, pixels + platform::kFrameWidth);
  };
  if (platform::ReadPng(png, wanted, row).status != platform::PngRead::Status::kRead) dots.clear();
  return dots;
}

size_t DifferentDots(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u) ? 1 : 0;
  return count;
}

class PictureTest : public testing_support::TableScreenTest, public ::testing::WithParamInterface<PictureCase> {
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
  std::vector<uint32_t> frame(static_cast<size_t>(platform::kFrameWidth) * platform::kMaxFrameHeight);
  platform::RenderScreen(vga, frame.data(), true, true);
  frame.resize(static_cast<size_t>(platform::kFrameWidth) * static_cast<size_t>(c.height));

  const char* update = std::getenv("TULKA_UPDATE_PICTURES");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(platform::WritePng(FixturePath(c.name).string(), frame.data(), platform::kFrameWidth, c.height));
    return;
  }
  const size_t different = DifferentDots(frame, FixtureDots(c.name, c.height));
  if (different != 0) {
    const fs::path seen = fs::path(TULKA_BINARY_DIR) / "tests" / "screens-pictures" / (std::string(c.name) + ".png");
    fs::create_directories(seen.parent_path());
    platform::WritePng(seen.string(), frame.data(), platform::kFrameWidth, c.height);
    ADD_FAILURE() << different << " dots differ from " << FixturePath(c.name) << "; the picture is " << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& picture) {
                           std::string name = picture.param.name;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace screens
