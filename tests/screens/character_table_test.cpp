#include "screens/character_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "platform/codepage/cp866.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"
#include "screens/editor_state.h"
#include "screens/sample_text.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using testing_support::AttributeAt;
using testing_support::CharacterAt;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

constexpr int kScriptUsedUp = 255;  // the run-time error when the key script ends
constexpr int kReturned = -1;

constexpr uint8_t kTableCell = 0x1E;     // yellow on blue
constexpr uint8_t kSelectedCell = 0x5F;  // white on magenta

std::string Banner() { return "              Quorvantel Software Corp. Text mode font editor. Ver.3.00 "; }
std::string KeySummary() {
  return "Choose symbol :ENTER-Edit,\"*\"-Save font,ESC-Exit,Tab-Text,Num+arrows-TextColor";
}

int CellColumn(int code) { return code % 64 + 9; }
int CellRow(int code) { return code / 64 + 20; }

// The screen run in this process on a new file A.FNT in a scratch folder.
class CharacterTableTest : public testing_support::TableScreenTest {
 protected:
  CharacterTableTest() : TableScreenTest("a.fnt") {}

  // The exit code the run ended with, or kReturned when the screen returned.
  int Run(const std::string& keys) { return RunTableScreen(keys); }

  std::string FileBytes() const { return testing_support::ReadFile(FilePath()); }
  std::string FileGlyph(int code) const {
    return FileBytes().substr(48 + 16 * static_cast<size_t>(code), 16);
  }
  // A fresh machine starts with an empty tone log.
  std::vector<std::string> Sounds() const { return platform::SpeakerLog(); }
};

struct LayoutCase {
  const char* element;
  int column, row;
  std::string text;  // code page 866
  uint8_t attribute;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.element; }

std::string Repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

std::string Times(const std::string& key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

// The grid that a glyph of the font being edited unpacks to.
GlyphCells Unpacked(int code) {
  GlyphCells grid{};
  for (int y = 0; y < 16; ++y) {
    const uint8_t line = FontImage.bits[static_cast<size_t>(code * 16 + y)];
    for (int x = 0; x < 8; ++x) grid[static_cast<size_t>(x + 8 * y)] = (line & (0x80 >> x)) != 0 ? 1 : 0;
  }
  return grid;
}

const LayoutCase kFirstScreen[] = {
    {"banner", 1, 1, Banner(), 0x1F},
    {"band left of the ruler", 1, 2, Repeat('\xFF', 39), 0x1F},
    {"band right of the ruler", 56, 2, Repeat('\xFF', 25), 0x1F},
    {"column ruler", 40, 2,
     "1\x19"
     "2\x19"
     "3\x19"
     "4\x19"
     "5\x19"
     "6\x19"
     "7\x19"
     "8\x19",
     0x15},
    {"row ruler top", 35, 3, "1--", 0x15},
    {"row ruler bottom", 35, 18, "16--", 0x15},
    {"sample text", 10, 4, "Sample Text:", 0x6A},
    {"file line", 3, 15, "File : A.FNT.", 0x1E},
    {"created line", 3, 16, "Created : ", 0x1E},
    {"current symbol line", 2, 18, "Current symbol : DEC : 128 \"\x80\".", 0x1A},
    {"frame top", 7, 19, "\xC9" + Repeat('\xCD', 66) + "\xBB", 0x1F},
    {"frame side", 7, 22, "\xBA", 0x1F},
    {"frame bottom", 7, 24, "\xC8" + Repeat('\xCD', 66) + "\xBC", 0x1F},
    {"table row 2", 9, 21, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7F",
     kTableCell},
    {"selected cell", 9, 22, "\x80", kSelectedCell},
    {"table row 3 after the selection", 10, 22, "\x81\x82\x83", kTableCell},
    {"last cell", 72, 23, "\xFF", kTableCell},
    {"status line", 1, 25, " " + KeySummary(), 0x70},
    {"status line's unwritten last column", 80, 25, " ", 0x1F},
};

TEST_F(CharacterTableTest, FirstScreenShowsEveryElementInItsPlaceAndColours) {
  ASSERT_EQ(Run(""), kScriptUsedUp);
  for (const LayoutCase& c : kFirstScreen) {
    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(ScreenBytes(c.column, c.row, length), c.text) << c;
    for (int i = 0; i < length; ++i)
      EXPECT_EQ(AttributeAt(c.column + i, c.row), c.attribute) << c << " at column " << c.column + i;
  }
}

TEST_F(CharacterTableTest, MagnifiedViewShowsTheSelectedGlyphInMediumShade) {
  ASSERT_EQ(Run(""), kScriptUsedUp);
  const GlyphCells grid = Unpacked(128);
  EXPECT_EQ(GlyphGrid, grid);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = grid[static_cast<size_t>(x + 8 * y)] != 0;
      EXPECT_EQ(ScreenBytes(40 + 2 * x, 3 + y, 2), on ? "\xB1\xB1" : "  ") << x << "," << y;
      EXPECT_EQ(AttributeAt(40 + 2 * x, 3 + y), 0x1F) << x << "," << y;
    }
  }
}

struct SelectionCase {
  const char* keys;
  int code;
};

std::ostream& operator<<(std::ostream& out, const SelectionCase& c) { return out << c.keys; }

const SelectionCase kSelectionMoves[] = {
    {"", 128},
    {"<Up>", 64},
    {"<Down>", 192},
    {"<Right>", 129},
    {"<Left>", 191},
    {"<Left><Right>", 128},
    {"<Down><Down>", 0},
    {"<Up><Up><Up>", 192},
    {"<Up><Up><Left>", 63},
    {"H", 64},
    {"P", 192},
    {"M", 129},
    {"K", 191},
    {"xyz<Home><F1>", 128},
};

class SelectionTest : public CharacterTableTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, KeysMoveTheSelectionAndWrapWithinRowAndColumn) {
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  const int code = GetParam().code;
  EXPECT_EQ(CurrentGlyph, code);
  EXPECT_EQ(AttributeAt(CellColumn(code), CellRow(code)), kSelectedCell);
  EXPECT_EQ(CharacterAt(CellColumn(code), CellRow(code)), code);
  for (int other = 0; other < 256; ++other) {
    if (other == code || other == 7 || other == 8 || other == 10 || other == 13) continue;
    ASSERT_EQ(AttributeAt(CellColumn(other), CellRow(other)), kTableCell) << "cell " << other;
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, SelectionTest, ::testing::ValuesIn(kSelectionMoves));

class ControlCellTest : public CharacterTableTest, public ::testing::WithParamInterface<int> {};

// The console takes 7, 8, 10 and 13 as controls, so their cells stay blank and
// never show the selection, yet the symbol line and the view follow them.
TEST_P(ControlCellTest, CellStaysBlankWithoutSelectionColourButTheLineAndViewFollow) {
  const int code = GetParam();
  // From code 0 to the right, or for 13 leftwards round the row's end.
  const std::string moves = code == 13 ? Times("<Left>", 64 - 13) : Times("<Right>", code);
  ASSERT_EQ(Run("<Up><Up>" + moves), kScriptUsedUp);
  ASSERT_EQ(CurrentGlyph, code);
  EXPECT_EQ(CharacterAt(CellColumn(code), CellRow(code)), ' ');
  EXPECT_EQ(AttributeAt(CellColumn(code), CellRow(code)), 0x1F);
  const std::string number = std::to_string(code);
  EXPECT_EQ(ScreenBytes(2, 18, 31),
            "Current symbol : DEC : " + Repeat(' ', 3 - static_cast<int>(number.size())) + number + " N/A.");
  EXPECT_EQ(GlyphGrid, Unpacked(code));
  EXPECT_NE(Unpacked(code), GlyphCells{});
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlCellTest, ::testing::Values(7, 8, 10, 13));

TEST_F(CharacterTableTest, CodeZeroShowsItsCellAndSelectionButNoGlyphOnTheSymbolLine) {
  ASSERT_EQ(Run("<Up><Up>"), kScriptUsedUp);
  EXPECT_EQ(CharacterAt(9, 20), 0);
  EXPECT_EQ(AttributeAt(9, 20), kSelectedCell);
  EXPECT_EQ(ScreenBytes(2, 18, 31), "Current symbol : DEC :   0 N/A.");
}

TEST_F(CharacterTableTest, SymbolLineQuotesThePrintableGlyphAndEndsAtColumn32) {
  ASSERT_EQ(Run("<Up><Right>"), kScriptUsedUp);
  EXPECT_EQ(ScreenBytes(2, 18, 32), "Current symbol : DEC :  65 \"A\". ");
  EXPECT_EQ(AttributeAt(32, 18), 0x1A);
}

struct ColourCase {
  const char* keys;
  int fore, back;
  uint8_t attribute;  // of the sample text on the screen
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.keys; }

const ColourCase kColourKeys[] = {
    {"", 10, 6, 0x6A},  {"8", 11, 6, 0x6B},           {"88888", 15, 6, 0x6F}, {"888888", 0, 6, 0x60},
    {"2", 9, 6, 0x69},  {"22222222222", 15, 6, 0x6F}, {"6", 10, 7, 0x7A},     {"66", 10, 0, 0x0A},
    {"4", 10, 5, 0x5A}, {"4444444", 10, 7, 0x7A},     {"86", 11, 7, 0x7B},
};

class ColourKeyTest : public CharacterTableTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourKeyTest, DigitKeysStepTheSampleColoursAndWrap) {
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  EXPECT_EQ(SampleText.fore, GetParam().fore);
  EXPECT_EQ(SampleText.back, GetParam().back);
  EXPECT_EQ(AttributeAt(10, 4), GetParam().attribute);
  EXPECT_EQ(CurrentGlyph, 128);
}

INSTANTIATE_TEST_SUITE_P(Digits, ColourKeyTest, ::testing::ValuesIn(kColourKeys));

TEST_F(CharacterTableTest, EntrySavesTheFileAndSoundsTheBellOnce) {
  ASSERT_EQ(Run("<Right><Left><Down><Up>"), kScriptUsedUp);
  const std::string file = FileBytes();
  ASSERT_EQ(file.size(), 4854u);
  EXPECT_EQ(file.substr(48, 4096), std::string(FontImage.bits.begin(), FontImage.bits.end()));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"BELL"});
}

struct SaveCase {
  const char* key;
  bool saves;
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c) { return out << c.key; }

const SaveCase kSaveKeys[] = {{"*", true}, {"<F2>", true}, {"<<", true}, {"<Esc>", false}, {"x", false}};

class SaveKeyTest : public CharacterTableTest, public ::testing::WithParamInterface<SaveCase> {};

// Glyph 128 is cleared in the glyph editor, then the key decides whether the
// file gets it.
TEST_P(SaveKeyTest, SaveKeysWriteTheFileBetweenARisingAndAFallingPairOfTones) {
  const std::string before(FontImage.bits.begin() + 128 * 16, FontImage.bits.begin() + 129 * 16);
  Run(std::string("<Enter><Del><Enter>") + GetParam().key);
  if (GetParam().saves) {
    EXPECT_EQ(FileGlyph(128), std::string(16, '\0'));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"BELL", "100 100", "1000 100", "1000 100", "100 100"}));
  } else {
    EXPECT_EQ(FileGlyph(128), before);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"BELL"});
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, SaveKeyTest, ::testing::ValuesIn(kSaveKeys));

TEST_F(CharacterTableTest, EscReturnsAndLeavesTheScreenAsItWas) {
  EXPECT_EQ(Run("<Right><Esc>"), kReturned);
  EXPECT_EQ(ScreenBytes(1, 1, 72), Banner());
  EXPECT_EQ(AttributeAt(CellColumn(129), CellRow(129)), kSelectedCell);
  EXPECT_EQ(ScreenBytes(2, 25, 78), KeySummary());
}

TEST_F(CharacterTableTest, StatusLineIsRestoredAfterTheSampleTextEntry) {
  ASSERT_EQ(Run("<Tab>Hello<Enter><Enter>"), kScriptUsedUp);
  EXPECT_EQ(SampleText.lines[0].View(), "Hello");
  EXPECT_EQ(ScreenBytes(1, 25, 79), " " + KeySummary());
}

struct StatusCase {
  std::string text;
  int column;
};

TEST_F(CharacterTableTest, StatusLineCentresItsTextRoundingHalvesUp) {
  const StatusCase cases[] = {
      {KeySummary(), 2},
      {"Empty line - end of edition", 28},
      {"Spc,-,+,:on/off,ENTER-Keep char,ESC-Cancel,Del,Ins-Clear,TAB -Inv", 9},
      {"", 41},
      {"ab", 40},
  };
  for (const StatusCase& c : cases) {
    FreshMachine();
    adapter::TextColor(3);
    adapter::TextBackground(2);
    StatusText.Assign(c.text);
    ShowStatusLine();
    EXPECT_EQ(adapter::TextAttr(), 0x23) << c.text;
    EXPECT_EQ(ScreenBytes(1, 25, c.column - 1), Repeat(' ', c.column - 1)) << c.text;
    EXPECT_EQ(ScreenBytes(c.column, 25, static_cast<int>(c.text.size())), c.text);
    for (int column = 1; column <= 79; ++column) ASSERT_EQ(AttributeAt(column, 25), 0x70) << column;
    EXPECT_EQ(AttributeAt(80, 25), 0x07) << c.text;
  }
}

TEST_F(CharacterTableTest, GridRulerMarksTheGivenRowAndColumn) {
  FreshMachine();
  DrawGridRuler(10, 3);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(AttributeAt(35, i + 2), i == 10 ? 0x1A : 0x15) << "row " << i;
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(AttributeAt(2 * i + 38, 2), i == 3 ? 0x1A : 0x15) << "column " << i;
  EXPECT_EQ(ScreenBytes(35, 12, 4), "10--");
  EXPECT_EQ(ScreenBytes(44, 2, 2), "3\x19");
}

// The box's lines: column, row, length and colour.
struct BoxLineCase {
  int column, row, length;
  uint8_t attribute;
};

const BoxLineCase kBoxLines[] = {
    {65, 6, 9, 0x0C},  // title
    {60, 7, 20, 0x0A},  {60, 8, 20, 0x0A},  {60, 9, 10, 0x0A},  {60, 10, 20, 0x0A}, {60, 11, 20, 0x0A},
    {60, 13, 20, 0x0E}, {60, 14, 20, 0x0E}, {60, 15, 20, 0x0E}, {65, 17, 9, 0x8F},  // blinking white
};

bool IsBlank(char c) { return c == ' ' || c == '\0'; }

TEST_F(CharacterTableTest, InformationBoxDrawsItsTextsInTheirColours) {
  ASSERT_EQ(Run("<CtrlBackspace>"), kScriptUsedUp);
  EXPECT_EQ(ScreenBytes(59, 6, 4), "\xC9\xCD\xCD\xCD");
  EXPECT_EQ(ScreenBytes(63, 6, 2), "\xB5 ");
  EXPECT_EQ(ScreenBytes(74, 6, 2), " \xC6");
  EXPECT_EQ(ScreenBytes(59, 18, 1), "\xC8");
  EXPECT_EQ(ScreenBytes(80, 18, 1), "\xBC");
  EXPECT_EQ(AttributeAt(59, 6), 0x09);
  for (const BoxLineCase& line : kBoxLines) {
    const std::string text = ScreenBytes(line.column, line.row, line.length);
    EXPECT_FALSE(IsBlank(text.front())) << "row " << line.row;
    EXPECT_FALSE(IsBlank(text.back())) << "row " << line.row;
    for (int i = 0; i < line.length; ++i)
      EXPECT_EQ(AttributeAt(line.column + i, line.row), line.attribute) << "row " << line.row << " +" << i;
  }
  EXPECT_EQ(AttributeAt(60, 12), 0x09);  // the blank inside is black
  EXPECT_EQ(ScreenBytes(60, 12, 20), Repeat(' ', 20));
}

struct CloseBoxCase {
  const char* keys;
  int code_after;
};

std::ostream& operator<<(std::ostream& out, const CloseBoxCase& c) { return out << c.keys; }

// The key that closes the box does nothing else, an extended one included.
const CloseBoxCase kBoxClosers[] = {
    {"<CtrlBackspace><Esc>", 128}, {"<CtrlBackspace>x", 128},     {"<CtrlBackspace><Up>", 128},
    {"<Alt8><Enter>", 128},        {"<Alt8><Right><Right>", 129},
};

class InformationBoxCloseTest : public CharacterTableTest,
                                public ::testing::WithParamInterface<CloseBoxCase> {};

TEST_P(InformationBoxCloseTest, AnyKeyClosesTheBoxAndTheScreenGoesOn) {
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  for (int row = 5; row <= 19; ++row) {
    for (int column = 58; column <= 80; ++column) {
      const bool inside = column >= 59 && row >= 6 && row <= 18;
      if (!inside) continue;
      ASSERT_EQ(CharacterAt(column, row), ' ') << column << "," << row;
      ASSERT_EQ(AttributeAt(column, row) & 0x70, 0x10) << column << "," << row;
    }
  }
  EXPECT_EQ(CurrentGlyph, GetParam().code_after);
  EXPECT_EQ(ScreenBytes(2, 25, 78), KeySummary());
}

INSTANTIATE_TEST_SUITE_P(Keys, InformationBoxCloseTest, ::testing::ValuesIn(kBoxClosers));

// The screen on fonts of other sizes, installed in the adapter as the editor
// installs them.
class FontSizeTest : public CharacterTableTest {
 protected:
  void Use(int height, int count) { UseFont(testing_support::PatternedFont(height, count)); }

  static const platform::Cell& CellAt(int column, int row) {
    return platform::TheVga().At(column - 1, row - 1);
  }
};

struct ViewCase {
  int height;
  int code;
};

std::ostream& operator<<(std::ostream& out, const ViewCase& c) {
  return out << "8x" << c.height << " " << c.code;
}

// Up to 16 lines, line y of the glyph on row 3 + y; above, lines 2r and
// 2r + 1 on row 3 + r in half blocks. The rows past the glyph are blank.
std::string ExpectedViewRow(const GlyphCells& cells, int row, int height) {
  std::string shown;
  for (int x = 0; x < 8; ++x) {
    char glyph = ' ';
    if (height <= 16) {
      if (cells[CellIndex(x, row)] != 0) glyph = '\xB1';
    } else {
      const bool upper = cells[CellIndex(x, 2 * row)] != 0;
      const bool lower = cells[CellIndex(x, 2 * row + 1)] != 0;
      glyph = upper && lower ? '\xDB' : upper ? '\xDF' : lower ? '\xDC' : ' ';
    }
    shown += std::string(2, glyph);
  }
  return shown;
}

// The view and the ruler drawn on their own: the font of the run is put back
// after.
class GlyphViewHeightTest : public ::testing::TestWithParam<ViewCase> {
 protected:
  void TearDown() override { FontImage = fontfile::FontOfImage(platform::RomFont()); }
};

TEST_P(GlyphViewHeightTest, ViewShowsEveryScanLineAndTheRulerNumbersThem) {
  const int height = GetParam().height;
  FreshMachine();
  FontImage = testing_support::PatternedFont(height, 256);
  CurrentGlyph = static_cast<uint16_t>(GetParam().code);
  adapter::TextBackground(1);
  ShowGlyphView();
  DrawGridRuler(0, 0);
  const GlyphCells cells = UnpackGlyph(FontImage.Glyph(GetParam().code), height);
  EXPECT_EQ(GlyphGrid, cells);
  const int per_row = height <= 16 ? 1 : 2;
  const int rows = (height + per_row - 1) / per_row;
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(ScreenBytes(40, 3 + row, 16), ExpectedViewRow(cells, row, height)) << "row " << row;
    const int first_line = per_row * row + 1;
    const std::string label = row < rows ? std::to_string(first_line) + "--" : "    ";
    EXPECT_EQ(ScreenBytes(35, 3 + row, static_cast<int>(label.size())), label) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, GlyphViewHeightTest,
                         ::testing::Values(ViewCase{1, 128}, ViewCase{8, 128}, ViewCase{14, 129},
                                           ViewCase{16, 128}, ViewCase{17, 128}, ViewCase{31, 129},
                                           ViewCase{32, 128}));

struct HalfCase {
  const char* keys;
  int code;  // selected
};

std::ostream& operator<<(std::ostream& out, const HalfCase& c) { return out << c.keys; }

// PgDn and PgUp arrive as the bytes of Q and I, which turn the table too.
const HalfCase kHalfTurns[] = {
    {"", 128},
    {"<PgDn>", 384},
    {"Q", 384},
    {"<PgDn><PgUp>", 128},
    {"QI", 128},
    {"<PgDn><PgDn>", 384},
    {"<PgUp>", 128},
    {"<PgDn><Right>", 385},
    {"<PgDn><Up><Up>", 256},
    {"<Left><PgDn><Down>", 511},
};

class HalfTest : public FontSizeTest, public ::testing::WithParamInterface<HalfCase> {};

// The cells of codes 7, 8, 10 and 13 show their glyphs in the second half,
// where nothing is a control, and are blank again in the first.
TEST_P(HalfTest, PgDnAndPgUpTurnTheTableOfA512GlyphFontToItsHalves) {
  Use(14, 512);
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  const int code = GetParam().code;
  EXPECT_EQ(CurrentGlyph, code);
  const bool second = code >= 256;
  for (int cell = 0; cell < 256; ++cell) {
    const platform::Cell shown = CellAt(CellColumn(cell), CellRow(cell));
    const bool control = cell == 7 || cell == 8 || cell == 10 || cell == 13;
    ASSERT_EQ(shown.character, control && !second ? ' ' : cell) << "cell " << cell;
    ASSERT_EQ(shown.second_half, second) << "cell " << cell;
  }
  EXPECT_EQ(AttributeAt(CellColumn(code % 256), CellRow(code % 256)), kSelectedCell);
  const std::string title = second ? "\xB5 Symbols 256-511,PgUp-Symbols 0-255 \xC6"
                                   : "\xB5 Symbols 0-255,PgDn-Symbols 256-511 \xC6";
  const std::string top = ScreenBytes(7, 19, 68);
  EXPECT_EQ(top.substr(0, 1), "\xC9");
  EXPECT_EQ(top.substr(67), "\xBB");
  EXPECT_NE(top.find(title), std::string::npos) << top;
  EXPECT_EQ(top.find_first_not_of('\xCD', 1), top.find(title));
  EXPECT_EQ(GlyphGrid, UnpackGlyph(FontImage.Glyph(code), 14));
}

INSTANTIATE_TEST_SUITE_P(Keys, HalfTest, ::testing::ValuesIn(kHalfTurns));

TEST_F(FontSizeTest, TableOf256GlyphsHasNoTitleAndPgDnLeavesIt) {
  Use(32, 256);
  ASSERT_EQ(Run("<PgDn>Q"), kScriptUsedUp);
  EXPECT_EQ(CurrentGlyph, 128);
  EXPECT_EQ(ScreenBytes(7, 19, 68), "\xC9" + Repeat('\xCD', 66) + "\xBB");
  EXPECT_EQ(CharacterAt(CellColumn(7), CellRow(7)), ' ');
  EXPECT_FALSE(CellAt(CellColumn(128), CellRow(128)).second_half);
}

struct SymbolLineCase {
  const char* keys;
  std::string line;  // from column 2, its glyph (if any) at column 30
  bool second_half;
};

std::ostream& operator<<(std::ostream& out, const SymbolLineCase& c) { return out << c.keys; }

const SymbolLineCase kSymbolLines[] = {
    {"<PgDn>", "Current symbol : DEC : 384 \"\x80\".", true},
    {"<PgDn><Up><Up>", "Current symbol : DEC : 256 \"\x00\".", true},
    {"<PgDn><Up><Up><Right><Right><Right><Right><Right><Right><Right>",
     "Current symbol : DEC : 263 \"\x07\".", true},
    {"<PgDn><Up><Right>", "Current symbol : DEC : 321 \"A\".", true},
    {"<Up><Up>", "Current symbol : DEC :   0 N/A.", false},
    {"<Up><Right>", "Current symbol : DEC :  65 \"A\".", false},
};

class SymbolLineTest : public FontSizeTest, public ::testing::WithParamInterface<SymbolLineCase> {};

// Only codes 0, 7, 8, 10 and 13 have no glyph on the line; the second half's
// glyph is drawn from it.
TEST_P(SymbolLineTest, LineNamesCodesUpTo511WithTheirGlyph) {
  Use(8, 512);
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  const std::string& line = GetParam().line;
  EXPECT_EQ(ScreenBytes(2, 18, static_cast<int>(line.size())), line);
  EXPECT_EQ(CellAt(30, 18).second_half, GetParam().second_half);
  EXPECT_FALSE(CellAt(31, 18).second_half);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"BELL"});
}

INSTANTIATE_TEST_SUITE_P(Codes, SymbolLineTest, ::testing::ValuesIn(kSymbolLines));

struct KeptAsCase {
  const char* what;
  std::string kept_as;  // UTF-8, as the file system names it
  const char* keys;
  std::string status;  // code page 866; empty: the key summary
};

std::ostream& operator<<(std::ostream& out, const KeptAsCase& c) { return out << c.what; }

const std::string kLongName = "/var/lib/tulka/state/" + std::string(60, 'x') + "/COPY.PSF";

const KeptAsCase kKeptAsCases[] = {
    {"no copy", "", "", ""},
    {"after the entry save", "/home/u/VGA14.PSF", "", "Read-only file, saved as /home/u/VGA14.PSF"},
    {"until the next key", "/home/u/VGA14.PSF", "<Right>", ""},
    {"after the save key", "/home/u/VGA14.PSF", "<Right>*", "Read-only file, saved as /home/u/VGA14.PSF"},
    {"after F2", "/home/u/VGA14.PSF", "<F2>", "Read-only file, saved as /home/u/VGA14.PSF"},
    {"not after the glyph editor", "/home/u/VGA14.PSF", "<Enter><Enter>", ""},
    {"a long name cut at its start", kLongName, "",
     "Read-only file, saved as ..." + kLongName.substr(kLongName.size() - 50)},
    {"controls drawn as glyphs", "a\a\b\n\rb", "", "Read-only file, saved as a\a\b\n\rb"},
    {"a Cyrillic name", "\xD0\xBA\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F.psf", "",
     "Read-only file, saved as \xAA\xAE\xAF\xA8\xEF.psf"},
};

class KeptAsTest : public CharacterTableTest, public ::testing::WithParamInterface<KeptAsCase> {};

// Centred as every status line, in at most the key summary's 78 columns, so
// that column 80 keeps its blue.
TEST_P(KeptAsTest, SaveIntoACopyNamesTheCopyOnTheStatusLineUntilTheNextKey) {
  FontFile.kept_as = GetParam().kept_as;
  ASSERT_EQ(Run(GetParam().keys), kScriptUsedUp);
  const std::string status = GetParam().status.empty() ? KeySummary() : GetParam().status;
  ASSERT_LE(status.size(), 78u);
  const int column = (80 - static_cast<int>(status.size()) + 1) / 2 + 1;
  const int after = 80 - column - static_cast<int>(status.size());
  EXPECT_EQ(ScreenBytes(1, 25, 79), Repeat(' ', column - 1) + status + Repeat(' ', after));
  EXPECT_EQ(AttributeAt(79, 25), 0x70);
  EXPECT_EQ(AttributeAt(80, 25), 0x1F);
  EXPECT_EQ(ScreenBytes(1, 24, 80), Repeat(' ', 6) + "\xC8" + Repeat('\xCD', 66) + "\xBC" + Repeat(' ', 6));
  const std::vector<std::string> sounds = Sounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BELL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Saves, KeptAsTest, ::testing::ValuesIn(kKeptAsCases));

// Runs of the built editor.
class EditorRunTest : public ::testing::Test {
 protected:
  testing_support::RunResult Tulka(const std::string& keys) const {
    testing_support::RunOptions options;
    options.args = {"A.FNT"};
    options.keys = keys;
    return sandbox_.Tulka(options);
  }

  testing_support::Sandbox sandbox_;
};

TEST_F(EditorRunTest, CreatedLineShowsTheEntrySaveNotTheFileDateBeforeTheRun) {
  const auto first = Tulka("");
  ASSERT_EQ(first.exit_code, 255) << first.err;
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
  fs::last_write_time(sandbox_.Path("A.FNT"), old_time);
  const auto result = Tulka("");
  ASSERT_EQ(result.exit_code, 255) << result.err;
  struct stat info {};
  ASSERT_EQ(stat(sandbox_.Path("A.FNT").c_str(), &info), 0);
  std::tm local{};
  localtime_r(&info.st_mtime, &local);
  const std::string expected = "Created : " + std::to_string(local.tm_mday) + "/" +
                               std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_year + 1900) +
                               " at " + std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) +
                               ":" + std::to_string(local.tm_sec) + ".";
  // The row ruler stands over column 35 of the line.
  EXPECT_EQ(result.ScreenRow(15).substr(2, 32), (expected + Repeat(' ', 32)).substr(0, 32));
  EXPECT_GT(info.st_mtime, std::time(nullptr) - 3600);
}

TEST_F(EditorRunTest, SaveKeyRewritesTheFileWithItsTones) {
  const auto result = Tulka("<Right><Enter><Del><Enter>*");
  ASSERT_EQ(result.exit_code, 255) << result.err;
  const std::string file = sandbox_.Read("A.FNT");
  ASSERT_EQ(file.size(), 4854u);
  EXPECT_EQ(file.substr(48 + 16 * 129, 16), std::string(16, '\0'));
  EXPECT_EQ(result.DumpFile("tones.txt"), "BELL\n100 100\n1000 100\n1000 100\n100 100\n");
  EXPECT_EQ(result.DumpFile("cursor.txt").substr(0, 6), "hidden");
}

// The information box's texts come only from their scrambled form.
TEST_F(EditorRunTest, InformationBoxTextsAreNotPlainInTheProgramFile) {
  const auto result = Tulka("<CtrlBackspace>");
  ASSERT_EQ(result.exit_code, 255) << result.err;
  const std::string program = testing_support::ReadFile(testing_support::TulkaPath());
  for (const BoxLineCase& shown : kBoxLines) {
    const std::string row = platform::Utf8ToCp866(result.ScreenRow(shown.row - 1));
    const std::string text =
        row.substr(static_cast<size_t>(shown.column - 1), static_cast<size_t>(shown.length));
    ASSERT_NE(text.find_first_not_of(' '), std::string::npos) << "row " << shown.row;
    EXPECT_EQ(program.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace screens
