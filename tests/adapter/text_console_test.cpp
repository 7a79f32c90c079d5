#include "adapter/text_console.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"
#include "tests/support/machine.h"

namespace adapter {
namespace {

using testing_support::AttributeAt;
using testing_support::CharacterAt;
using testing_support::ExitCodeOf;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

constexpr platform::Cell kMarker{'.', 0x1E};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }

  // A fresh machine reading this key script, already on the full screen so
  // that nothing goes to standard output as lines.
  static void Start(const std::string& keys) {
    FreshMachine(keys);
    Window(1, 1, 80, 25);
  }

  // The hardware cursor, 1-based screen position.
  static std::pair<int, int> Cursor() {
    const platform::Vga& vga = platform::TheVga();
    return {vga.cursor_column + 1, vga.cursor_row + 1};
  }

  static void FillScreen(platform::Cell cell) { platform::TheVga().cells.fill(cell); }

  static platform::Cell CellAt(int column, int row) { return platform::TheVga().At(column - 1, row - 1); }

  // Every cell outside the rectangle still holds the marker.
  static void ExpectOutsideUntouched(int x1, int y1, int x2, int y2) {
    for (int row = 1; row <= platform::kScreenRows; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column) {
        if (column >= x1 && column <= x2 && row >= y1 && row <= y2) continue;
        ASSERT_EQ(CellAt(column, row), kMarker) << "cell " << column << "," << row;
      }
  }

  static size_t Bells() {
    size_t count = 0;
    for (const std::string& entry : platform::SpeakerLog()) count += entry == "BELL" ? 1 : 0;
    return count;
  }
};

struct GoToCase {
  int column, row;  // relative to the window (11, 6, 30, 10)
  int screen_column, screen_row;
};

TEST_F(ConsoleTest, GoToXYIsRelativeToTheWindowAndStaysInsideIt) {
  // The cursor starts at (3, 2) of the window, which is (13, 7) of the screen;
  // a position outside the window leaves it there.
  const GoToCase cases[] = {
      {1, 1, 11, 6},  {20, 5, 30, 10}, {7, 4, 17, 9}, {0, 1, 13, 7},
      {21, 1, 13, 7}, {1, 0, 13, 7},   {1, 6, 13, 7}, {-1, -1, 13, 7},
  };
  for (const GoToCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "GoToXY(" << c.column << ", " << c.row << ")");
    Window(11, 6, 30, 10);
    GoToXY(3, 2);
    GoToXY(c.column, c.row);
    EXPECT_EQ(Cursor(), std::make_pair(c.screen_column, c.screen_row));
    EXPECT_EQ(WhereX(), c.screen_column - 10);
    EXPECT_EQ(WhereY(), c.screen_row - 5);
  }
}

TEST_F(ConsoleTest, WindowPutsTheCursorAtItsCornerAndIgnoresBadRectangles) {
  struct Rectangle {
    int x1, y1, x2, y2;
  };
  const Rectangle bad[] = {{0, 1, 10, 10}, {1, 0, 10, 10},  {1, 1, 81, 10},
                           {1, 1, 10, 26}, {12, 1, 11, 10}, {1, 12, 10, 11}};
  for (const Rectangle& r : bad) {
    SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2);
    Window(21, 3, 40, 8);
    EXPECT_EQ(Cursor(), std::make_pair(21, 3));
    GoToXY(2, 2);
    Window(r.x1, r.y1, r.x2, r.y2);
    // The old window stays, and so does the cursor.
    EXPECT_EQ(Cursor(), std::make_pair(22, 4));
    GoToXY(20, 6);
    EXPECT_EQ(Cursor(), std::make_pair(40, 8));
  }
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdge) {
  FillScreen(kMarker);
  Window(11, 6, 15, 8);
  SetTextAttr(0x1F);
  WriteText("abcdefg");
  EXPECT_EQ(ScreenBytes(11, 6, 5), "abcde");
  EXPECT_EQ(ScreenBytes(11, 7, 2), "fg");
  EXPECT_EQ(AttributeAt(12, 7), 0x1F);
  EXPECT_EQ(Cursor(), std::make_pair(13, 7));
  EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(3, 2));
  ExpectOutsideUntouched(11, 6, 15, 8);
}

TEST_F(ConsoleTest, WritingPastTheBottomRowScrollsOnlyTheWindow) {
  FillScreen(kMarker);
  Window(11, 6, 15, 8);
  TextColor(14);
  TextBackground(2);  // attribute 2Eh
  WriteText("AAAAABBBBBCCCCC");
  // The last cell of the window is written: the window has scrolled at once.
  EXPECT_EQ(ScreenBytes(11, 6, 5), "BBBBB");
  EXPECT_EQ(ScreenBytes(11, 7, 5), "CCCCC");
  EXPECT_EQ(ScreenBytes(11, 8, 5), "     ");
  EXPECT_EQ(Cursor(), std::make_pair(11, 8));
  WriteText("DD");
  EXPECT_EQ(ScreenBytes(11, 8, 5), "DD   ");
  for (int column = 11; column <= 15; ++column) EXPECT_EQ(AttributeAt(column, 8), 0x2E);
  ExpectOutsideUntouched(11, 6, 15, 8);
}

struct ControlCase {
  uint8_t character;
  int start_column, start_row;  // relative to the window (11, 6, 30, 10)
  int end_column, end_row;
  size_t bells;
  bool scrolls;
};

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorOrSoundTheBell) {
  const ControlCase cases[] = {
      {7, 5, 3, 5, 3, 1, false},   {8, 5, 3, 4, 3, 0, false}, {8, 1, 3, 1, 3, 0, false},
      {10, 5, 3, 5, 4, 0, false},  {10, 5, 5, 5, 5, 0, true}, {13, 5, 3, 1, 3, 0, false},
      {13, 20, 5, 1, 5, 0, false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.character} << " at " << c.start_column << ","
                                    << c.start_row);
    FillScreen(kMarker);
    Window(11, 6, 30, 10);
    // A character in the window's row 3 shows what a control erased or moved.
    GoToXY(4, 3);
    WriteChar('X');
    GoToXY(c.start_column, c.start_row);
    const size_t bells_before = Bells();
    WriteChar(c.character);
    EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(c.end_column, c.end_row));
    EXPECT_EQ(Bells() - bells_before, c.bells);
    const int x_row = c.scrolls ? 2 : 3;
    EXPECT_EQ(CharacterAt(14, 5 + x_row), 'X');  // nothing is erased
    EXPECT_EQ(CharacterAt(15, 5 + x_row), '.');  // nothing is drawn
    ExpectOutsideUntouched(11, 6, 30, 10);
  }
}

TEST_F(ConsoleTest, EveryOtherCodeIsDrawnAsItsGlyph) {
  const std::string codes = {'\0', '\x01', '\x06', '\x09', '\x0B', '\x0C', '\x1B', '\x7F', '\xB0', '\xFF'};
  WriteText(codes);
  EXPECT_EQ(ScreenBytes(1, 1, static_cast<int>(codes.size())), codes);
  EXPECT_EQ(WhereX(), static_cast<int>(codes.size()) + 1);
  EXPECT_EQ(WhereY(), 1);
}

// Codes 0 to 511, the controls' codes and their second-half twins included,
// each a glyph in the current attribute; an ordinary character written over a
// second-half cell takes it back to the first half.
TEST_F(ConsoleTest, WriteGlyphCellDrawsEitherHalfAndNeverAControl) {
  const int codes[] = {0, 7, 8, 10, 13, 65, 255, 256, 263, 266, 269, 321, 511};
  TextColor(14);
  TextBackground(1);
  Window(11, 6, 30, 10);
  GoToXY(18, 5);
  for (const int code : codes) WriteGlyphCell(code);
  // 13 cells from (28, 10): three to the window's edge, ten more after its
  // scroll, from its left edge on the same row.
  EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(11, 5));
  EXPECT_EQ(Bells(), 0u);
  for (size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE(testing::Message() << "code " << codes[i]);
    const int column = i < 3 ? 28 + static_cast<int>(i) : 11 + static_cast<int>(i) - 3;
    const int row = i < 3 ? 9 : 10;
    const platform::Cell cell = CellAt(column, row);
    EXPECT_EQ(cell.Code(), codes[i]);
    EXPECT_EQ(cell.attribute, 0x1E);
  }
  GoToXY(1, 5);
  WriteChar('x');
  EXPECT_EQ(CellAt(11, 10), (platform::Cell{'x', 0x1E, false}));
}

TEST_F(ConsoleTest, WriteLineGoesToTheWindowsLeftEdgeOnTheNextRow) {
  Window(11, 6, 30, 10);
  GoToXY(5, 2);
  WriteLine("ab");
  EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(1, 3));
  EXPECT_EQ(ScreenBytes(15, 7, 2), "ab");
}

TEST_F(ConsoleTest, ClrScrFillsTheWindowWithTheCurrentAttribute) {
  FillScreen(kMarker);
  Window(11, 6, 30, 10);
  TextColor(14 + 16);
  TextBackground(1);
  GoToXY(5, 3);
  ClrScr();
  for (int row = 6; row <= 10; ++row)
    for (int column = 11; column <= 30; ++column)
      ASSERT_EQ(CellAt(column, row), (platform::Cell{' ', 0x9E})) << column << "," << row;
  EXPECT_EQ(Cursor(), std::make_pair(11, 6));
  ExpectOutsideUntouched(11, 6, 30, 10);
}

struct ColourCase {
  uint8_t start;
  bool background;  // TextBackground, else TextColor
  int colour;
  uint8_t attribute;
};

TEST_F(ConsoleTest, TextColourAndBackgroundChangeOnlyTheirBits) {
  const ColourCase cases[] = {
      {0x47, false, 14, 0x4E}, {0x47, false, 30, 0xCE}, {0xC7, false, 2, 0x42},
      {0x47, false, 16, 0xC0}, {0x00, false, 31, 0x8F}, {0x47, false, 142, 0x4E | 0x80},
      {0x8E, true, 3, 0xBE},   {0x0E, true, 12, 0x4E},  {0x7F, true, 0, 0x0F},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.start} << (c.background ? " back " : " fore ")
                                    << std::dec << c.colour);
    SetTextAttr(c.start);
    if (c.background) {
      TextBackground(c.colour);
    } else {
      TextColor(c.colour);
    }
    EXPECT_EQ(TextAttr(), c.attribute);
    GoToXY(1, 1);
    WriteChar('w');
    EXPECT_EQ(AttributeAt(1, 1), c.attribute);
  }
}

struct NumberCase {
  long value;
  int width;
  std::string text;
};

TEST_F(ConsoleTest, WriteNumberPadsOnTheLeftToTheWidth) {
  const NumberCase cases[] = {
      {0, 0, "0"},         {7, 0, "7"},     {42, 5, "   42"},    {-7, 3, " -7"},
      {12345, 3, "12345"}, {100, 3, "100"}, {65535, 0, "65535"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in " << c.width);
    ClrScr();
    WriteNumber(c.value, c.width);
    EXPECT_EQ(ScreenBytes(1, 1, 8), c.text + std::string(8 - c.text.size(), ' '));
    EXPECT_EQ(WhereX(), static_cast<int>(c.text.size()) + 1);
  }
}

TEST_F(ConsoleTest, ReadKeyGivesAnExtendedKeyAsZeroThenItsCode) {
  Start("a<F1><Up><Enter>");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 13);
}

struct ReadLineCase {
  std::string keys;
  std::string line;   // code page 866 bytes
  std::string shown;  // the first eight cells of row 1 afterwards
};

TEST_F(ConsoleTest, ReadLineEditsAndEchoes) {
  const ReadLineCase cases[] = {
      {"abc<Enter>", "abc", "abc     "},
      {"<Enter>", "", "        "},
      {"ab<Backspace>c<Enter>", "ac", "ac      "},
      {"<Backspace><Backspace>a<Enter>", "a", "a       "},
      {"abc<Esc>xy<Enter>", "xy", "xy      "},
      {"abc<Esc><Esc>x<Enter>", "x", "x       "},
      // Control characters are not taken (7 would ring the bell if echoed).
      {"a<Tab><#1><#7><#10><#31>b<Enter>", "ab", "ab      "},
      // Extended keys are not taken: Left would give "K", F1 ";", Del "S".
      {"a<Left><F1><Del><#0,13>b<Enter>", "ab", "ab      "},
      {"дом<Space>Ё<Enter>", "\xA4\xAE\xAC \xF0", "\xA4\xAE\xAC \xF0   "},
  };
  for (const ReadLineCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys);
    const size_t bells_before = Bells();
    EXPECT_EQ(ReadLine().View(), c.line);
    EXPECT_EQ(ScreenBytes(1, 1, 8), c.shown);
    EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(static_cast<int>(c.line.size()) + 1, 1));
    EXPECT_EQ(Bells(), bells_before);
  }
}

TEST_F(ConsoleTest, ReadLineTakesAtMost126Characters) {
  Start(std::string(130, 'x') + "y<Enter>");
  EXPECT_EQ(ReadLine().View(), std::string(126, 'x'));
  EXPECT_EQ(ScreenBytes(1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(ScreenBytes(1, 2, 47), std::string(46, 'x') + " ");
  EXPECT_EQ(std::make_pair(WhereX(), WhereY()), std::make_pair(47, 2));
}

TEST_F(ConsoleTest, ReadLineEchoWrapsAndErasingFollowsItBack) {
  Start("abcde<Backspace><Backspace><Backspace>z<Enter>");
  GoToXY(78, 1);
  EXPECT_EQ(ReadLine().View(), "abz");
  EXPECT_EQ(ScreenBytes(78, 1, 3), "abz");
  EXPECT_EQ(ScreenBytes(1, 2, 2), "  ");
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));

  Start("abcd<Esc>q<Enter>");
  GoToXY(79, 1);
  EXPECT_EQ(ReadLine().View(), "q");
  EXPECT_EQ(ScreenBytes(79, 1, 2), "q ");
  EXPECT_EQ(ScreenBytes(1, 2, 2), "  ");
  EXPECT_EQ(Cursor(), std::make_pair(80, 1));
}

TEST_F(ConsoleTest, ReadLineStaysInsideTheWindow) {
  Start("abcdefg<Enter>");
  FillScreen(kMarker);
  Window(11, 6, 15, 8);
  SetTextAttr(0x1E);
  EXPECT_EQ(ReadLine().View(), "abcdefg");
  EXPECT_EQ(ScreenBytes(11, 6, 5), "abcde");
  EXPECT_EQ(ScreenBytes(11, 7, 2), "fg");
  ExpectOutsideUntouched(11, 6, 15, 8);
}

TEST_F(ConsoleTest, AKeyScriptThatRunsOutIsABreakFromTheKeyboard) {
  Start("ab");
  EXPECT_EQ(ExitCodeOf([] { ReadLine(); }), 255);
}

TEST_F(ConsoleTest, ToneLastsUntilSilencedOnTheRunsClock) {
  const size_t before = platform::SpeakerLog().size();
  Sound(440);
  Delay(250);
  Sound(880);
  Delay(50);
  NoSound();
  Delay(100);
  NoSound();
  WriteChar(7);
  const auto& log = platform::SpeakerLog();
  ASSERT_EQ(log.size(), before + 3);
  EXPECT_EQ(log[before], "440 250");
  EXPECT_EQ(log[before + 1], "880 50");
  EXPECT_EQ(log[before + 2], "BELL");
}

TEST_F(ConsoleTest, StartKeepsTheAttributeUnderTheCursorAndModeThreeRestoresIt) {
  platform::TheVga().At(3, 1) = {'z', 0x1E};
  platform::BiosSetCursorPosition(3, 1);
  ConsoleStart();
  EXPECT_EQ(TextAttr(), 0x1E);
  Window(11, 6, 30, 10);
  SetTextAttr(0x4F);
  TextMode3();
  EXPECT_EQ(TextAttr(), 0x1E);
  EXPECT_EQ(CellAt(4, 2), (platform::Cell{' ', 0x07}));
  // The window is the whole screen again.
  GoToXY(80, 25);
  EXPECT_EQ(Cursor(), std::make_pair(80, 25));
}

}  // namespace
}  // namespace adapter
