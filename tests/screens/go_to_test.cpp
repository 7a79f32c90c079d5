// G on the character table: the entry typed on the status line, and where
// the selection goes.

#include "screens/go_to.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "platform/codepage/cp866.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "tests/support/machine.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

using testing_support::ScreenRowText;

constexpr int kScriptUsedUp = 255;
constexpr int kStart = 128;  // the table opens on the first glyph of its third row

// A font of 512 glyphs whose table names each of the first 256 as code page
// 866 does, but for: A only at 200 (65 is Greek Alpha), B at 66 and 150, Z
// nowhere (90 is a snowman), and Zhe only at 263 (0x86 names nothing).
fontfile::BitmapFont TableFont() {
  fontfile::BitmapFont font = testing_support::PatternedFont(16, 512);
  font.has_table = true;
  font.names.resize(512);
  for (int code = 0; code < 256; ++code)
    font.names[static_cast<size_t>(code)] = {{platform::Cp866ToUnicode(static_cast<uint8_t>(code))}};
  font.names[65] = {U"\u0391"};
  font.names[200].push_back(U"A");
  font.names[150].push_back(U"B");
  font.names[90] = {U"\u2603"};
  font.names[0x86].clear();
  font.names[263] = {U"\u0416"};
  return font;
}

fontfile::BitmapFont Patterned512() { return testing_support::PatternedFont(16, 512); }
fontfile::BitmapFont Rom() { return fontfile::FontOfImage(platform::RomFont()); }

struct GoToCase {
  const char* name;
  fontfile::BitmapFont (*font)();
  const char* keys;
  int glyph;  // selected after the keys
  int bells;  // the one of the table's first drawing, and one a refused entry
};

std::ostream& operator<<(std::ostream& out, const GoToCase& c) { return out << c.name; }

const GoToCase kGoToCases[] = {
    {"typed letter", Rom, "GA<Enter>", 65, 1},
    {"small g", Rom, "gA<Enter>", 65, 1},
    {"Home is G", Rom, "<Home>A<Enter>", 65, 1},
    {"decimal", Rom, "G#65<Enter>", 65, 1},
    {"hexadecimal", Rom, "G$41<Enter>", 65, 1},
    {"small hex digits", Rom, "G$4a<Enter>", 74, 1},
    {"leading zeros", Rom, "G#0065<Enter>", 65, 1},
    {"code 0", Rom, "G#0<Enter>", 0, 1},
    {"hash alone is the character", Rom, "G#<Enter>", '#', 1},
    {"dollar alone is the character", Rom, "G$<Enter>", '$', 1},
    {"typed Cyrillic letter", Rom, "GЖ<Enter>", 0x86, 1},
    {"last glyph of 512", Patterned512, "G$1FF<Enter>", 511, 1},
    {"second half in decimal", Patterned512, "G#256<Enter>", 256, 1},
    {"from the second half back", Patterned512, "<PgDn>G#5<Enter>", 5, 1},
    {"past the last glyph stays", Rom, "G$100<Enter><Esc>", kStart, 2},
    {"past the end, then mended", Rom, "G#300<Enter><Backspace><Backspace>5<Enter>", 35, 2},
    {"past 512", Patterned512, "G#512<Enter><Esc>", kStart, 2},
    {"Esc gives up", Rom, "G#65<Esc>", kStart, 1},
    {"Enter on nothing gives up", Rom, "G<Enter>", kStart, 1},
    {"Backspace", Rom, "G#66<Backspace>5<Enter>", 65, 1},
    {"a terminal's Backspace (DEL)", Rom, "G#66<CtrlBackspace>5<Enter>", 65, 1},
    {"Backspace over the mark", Rom, "G#6<Backspace><Backspace>A<Enter>", 65, 1},
    {"one character only", Rom, "GAB<Enter>", 65, 1},
    {"digits only after the mark", Rom, "G#6x5<Enter>", 65, 1},
    {"extended keys passed over", Rom, "G#6<Down><PgDn>5<Enter>", 65, 1},
    {"table names the letter elsewhere", TableFont, "GA<Enter>", 200, 1},
    {"table names it at its own byte too", TableFont, "GB<Enter>", 66, 1},
    {"table names it nowhere", TableFont, "GZ<Enter>", 90, 1},
    {"table names Zhe in the second half", TableFont, "GЖ<Enter>", 263, 1},
    {"codes are positions, not names", TableFont, "G#65<Enter>", 65, 1},
};

class GoToTest : public testing_support::TableScreenTest, public ::testing::WithParamInterface<GoToCase> {
 protected:
  GoToTest() : TableScreenTest("font.psf") {}
};

TEST_P(GoToTest, SelectionGoesToTheGlyphTheEntryNames) {
  const GoToCase& c = GetParam();
  UseFont(c.font());
  ASSERT_EQ(RunTableScreen(c.keys), kScriptUsedUp);
  EXPECT_EQ(CurrentGlyph, c.glyph);
  EXPECT_EQ(std::count(platform::SpeakerLog().begin(), platform::SpeakerLog().end(), "BELL"), c.bells);
  EXPECT_NE(ScreenRowText(25).find("Choose symbol :ENTER-Edit"), std::string::npos) << ScreenRowText(25);
}

INSTANTIATE_TEST_SUITE_P(Entries, GoToTest, ::testing::ValuesIn(kGoToCases),
                         [](const ::testing::TestParamInfo<GoToCase>& c) {
                           std::string name = c.param.name;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

class GoToScreenTest : public testing_support::TableScreenTest {
 protected:
  GoToScreenTest() : TableScreenTest("font.psf") {}
};

TEST_F(GoToScreenTest, StatusLineShowsTheEntryInItsField) {
  UseFont(Rom());
  ASSERT_EQ(RunTableScreen("G$4"), kScriptUsedUp);
  EXPECT_NE(ScreenRowText(25).find("Go to symbol (char,#decimal,$hex),ENTER-Go,ESC-Cancel : $4___"),
            std::string::npos)
      << ScreenRowText(25);
}

// The frame's title names the half the glyph is in.
TEST_F(GoToScreenTest, GlyphOfTheSecondHalfTurnsTheTable) {
  UseFont(Patterned512());
  ASSERT_EQ(RunTableScreen("G#300<Enter>"), kScriptUsedUp);
  EXPECT_NE(ScreenRowText(19).find("Symbols 256-511,PgUp-Symbols 0-255"), std::string::npos)
      << ScreenRowText(19);
}

}  // namespace
}  // namespace screens
