// The F1 help window of the character table and of the glyph editor: its
// pictures, kept in tests/screens/fixtures (written anew with
//   TULKA_UPDATE_PICTURES=1 build/tests/screens_tests --gtest_filter='HelpPictures/*'
// and looked at before they are committed), and the screen it gives back.

#include "screens/help_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "adapter/text_console.h"
#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "screens/character_table.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_picture.h"
#include "tests/support/table_screen_fixture.h"
#include "toolkit/toolkit_settings.h"

namespace screens {
namespace {

using testing_support::ExitCodeOf;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

constexpr int kScriptUsedUp = 255;
constexpr int kReturned = -1;
constexpr int kPictureHeight = 400;  // 25 rows of the adapter's 16 lines

using Cells = decltype(platform::Vga::cells);

// The screen of the run, the Created line's time blanked: two runs write
// the file at different seconds.
Cells ScreenOfRun() {
  Cells cells = platform::TheVga().cells;
  for (int column = 12; column < 34; ++column)
    cells[static_cast<size_t>(15 * platform::kScreenColumns + column)] = {};
  return cells;
}

class HelpScreenTest : public testing_support::TableScreenTest {
 protected:
  HelpScreenTest() : TableScreenTest("a.fnt") {}
};

struct HelpCase {
  const char* name;            // of the picture, without ".png"
  std::string place;           // the keys that reach the screen
  std::string key_help_hides;  // a key that would act on that screen
};

std::ostream& operator<<(std::ostream& out, const HelpCase& c) { return out << c.name; }

// The table on glyph 65; the glyph editor on it with the cursor moved and a
// pixel changed, so that the grid under the window is not the glyph's own.
const HelpCase kHelpCases[] = {
    {"help-table", "<Up><Right><Down>", "<Esc>"},
    {"help-editor", "<Up><Right><Enter><Right><Down><Space>", "<Del>"},
};

class HelpCaseTest : public HelpScreenTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpCaseTest, HelpLooksAsItsFixture) {
  const HelpCase& c = GetParam();
  ASSERT_EQ(RunTableScreen(c.place + "<F1>"), kScriptUsedUp);
  ASSERT_EQ(platform::FrameHeight(platform::TheVga()), kPictureHeight);
  testing_support::ExpectPictureAsFixture(platform::TheVga(), c.name);
}

// The key that closes the help does nothing else: the screen is the one of
// the run that never opened it, cell for cell.
TEST_P(HelpCaseTest, ClosingKeyGivesBackTheScreenAsItWas) {
  const HelpCase& c = GetParam();
  ASSERT_EQ(RunTableScreen(c.place), kScriptUsedUp);
  const Cells without_help = ScreenOfRun();
  const uint16_t glyph = CurrentGlyph;
  ASSERT_EQ(RunTableScreen(c.place + "<F1>" + c.key_help_hides), kScriptUsedUp);
  EXPECT_EQ(ScreenOfRun(), without_help);
  EXPECT_EQ(CurrentGlyph, glyph);
}

INSTANTIATE_TEST_SUITE_P(HelpPictures, HelpCaseTest, ::testing::ValuesIn(kHelpCases),
                         [](const ::testing::TestParamInfo<HelpCase>& c) {
                           std::string name = c.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// F1 is code 59, the same byte as ';'.
TEST_F(HelpScreenTest, SemicolonIsF1) {
  ASSERT_EQ(RunTableScreen(";"), kScriptUsedUp);
  EXPECT_EQ(ScreenBytes(12, 4, 22), "Arrows           - Cho");
}

// Every cell (both halves of a 512-glyph font, every attribute), the cursor,
// the colours and the toolkit's frame settings come back.
TEST(HelpScreen, PutsBackEveryCellCursorAndSetting) {
  FreshMachine("x");
  Cells& cells = platform::TheVga().cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i] = platform::Cell{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), i % 3 == 0};
  }
  const Cells before = cells;
  adapter::GoToXY(33, 21);
  adapter::SetTextAttr(0x4E);
  toolkit::WindowBack = 5;
  toolkit::TitleFore = 2;
  toolkit::FrameTitle = std::string_view("Title");
  ShowHelpScreen(HelpScreen::kGlyphEditor);
  EXPECT_EQ(cells, before);
  EXPECT_EQ(adapter::WhereX(), 33);
  EXPECT_EQ(adapter::WhereY(), 21);
  EXPECT_EQ(adapter::TextAttr(), 0x4E);
  EXPECT_EQ(toolkit::WindowBack, 5);
  EXPECT_EQ(toolkit::TitleFore, 2);
  EXPECT_EQ(toolkit::FrameTitle.View(), "Title");
}

// The table takes its keys again once the help is closed.
TEST_F(HelpScreenTest, TableGoesOnAfterTheHelp) { EXPECT_EQ(RunTableScreen("<F1>x<Esc>"), kReturned); }

}  // namespace
}  // namespace screens
