#include "screens/glyph_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fontfile/font_file.h"
#include "platform/dos/state_file.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/font_history.h"
#include "screens/glyph_clipboard.h"
#include "screens/glyph_transforms.h"
#include "screens/sample_text.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

using testing_support::AttributeAt;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

using Glyph = std::array<uint8_t, 16>;

constexpr int kScriptUsedUp = 255;
constexpr uint8_t kCursorCell = 0x4A;  // light green on red
constexpr uint8_t kGridCell = 0x1F;    // white on blue

// Every line differs, and the outer columns are used, so a wrong bit order
// or a lost line shows.
constexpr Glyph kPattern = {0x80, 0x01, 0xC3, 0x3C, 0xA5, 0x5A, 0xFF, 0x00,
                            0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0x7E, 0x99};

Glyph GlyphOf(const fontfile::BitmapFont& font, int code) {
  Glyph glyph{};
  std::copy_n(font.Glyph(code), glyph.size(), glyph.begin());
  return glyph;
}

void PutGlyph(fontfile::BitmapFont& font, int code, const Glyph& glyph) {
  std::copy(glyph.begin(), glyph.end(), font.Glyph(code));
}

Glyph Inverted(Glyph glyph) {
  for (uint8_t& line : glyph) line = static_cast<uint8_t>(~line);
  return glyph;
}

// The character table screen run in this process; Enter on it opens the
// editor on the selected glyph, code 128 unless the keys move first. Glyph 128
// of the font being edited is kPattern, the adapter keeps its own.
class GlyphEditorTest : public testing_support::TableScreenTest {
 protected:
  GlyphEditorTest() : TableScreenTest("g.fnt") {}

  void SetUp() override {
    TableScreenTest::SetUp();
    PutGlyph(FontImage, 128, kPattern);
  }

  // The mouse cursor masks are cleared first, so that their definition after
  // Keep shows.
  int Run(const std::string& keys) {
    return RunTableScreen(keys, [] { platform::MouseDriverSetTextCursor(0, 0); });
  }

  static Glyph AdapterGlyph(int code) {
    Glyph glyph{};
    std::copy_n(platform::TheVga().Glyph(code), glyph.size(), glyph.begin());
    return glyph;
  }
};

struct CursorCase {
  const char* keys;
  int column, row;
};

std::ostream& operator<<(std::ostream& out, const CursorCase& c) { return out << c.keys; }

const CursorCase kCursorMoves[] = {
    {"", 1, 1},
    {"<Right>", 2, 1},
    {"<Down>", 1, 2},
    {"<Left>", 8, 1},
    {"<Up>", 1, 16},
    {"<End><Right>", 1, 1},
    {"<PgDn><Down>", 1, 1},
    {"<End><PgDn>", 8, 16},
    {"<End><PgDn><Home><PgUp>", 1, 1},
    {"MMMP", 4, 2},
    {"KH", 8, 16},
    {"OQ", 8, 16},
    {"OQGI", 1, 1},
    {"<Right><Right><F1>x<Backspace>", 3, 1},
};

class CursorTest : public GlyphEditorTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, KeysMoveTheCursorWrappingWithinTheGrid) {
  ASSERT_EQ(Run(std::string("<Enter>") + GetParam().keys), kScriptUsedUp);
  const int column = GetParam().column;
  const int row = GetParam().row;
  for (int y = 1; y <= 16; ++y) {
    for (int x = 1; x <= 8; ++x) {
      const uint8_t expected = x == column && y == row ? kCursorCell : kGridCell;
      ASSERT_EQ(AttributeAt(38 + 2 * x, 2 + y), expected) << x << "," << y;
      ASSERT_EQ(AttributeAt(39 + 2 * x, 2 + y), expected) << x << "," << y;
    }
  }
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(AttributeAt(35, i + 2), i == row ? 0x1A : 0x15) << "row label " << i;
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(AttributeAt(2 * i + 38, 2), i == column ? 0x1A : 0x15) << "column " << i;
}

INSTANTIATE_TEST_SUITE_P(Moves, CursorTest, ::testing::ValuesIn(kCursorMoves));

TEST_F(GlyphEditorTest, GridShowsTheGlyphInLightShadeWithTheEditorsKeysOnTheStatusLine) {
  ASSERT_EQ(Run("<Enter>"), kScriptUsedUp);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (kPattern[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
      ASSERT_EQ(ScreenBytes(40 + 2 * x, 3 + y, 2), on ? "\xB0\xB0" : "  ") << x << "," << y;
    }
  }
  EXPECT_EQ(ScreenBytes(1, 25, 8), "        ");
  EXPECT_EQ(ScreenBytes(9, 25, 65), "Spc,-,+,:on/off,ENTER-Keep char,ESC-Cancel,Del,Ins-Clear,TAB -Inv");
}

struct EditCase {
  const char* keys;  // typed in the editor before Enter
  Glyph kept;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.keys; }

constexpr Glyph kClear{};
constexpr Glyph kFilled = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Glyph With(Glyph glyph, size_t line, uint8_t bits) {
  glyph[line] = bits;
  return glyph;
}

// Cells map to bits by the packing rule: column 1 is bit 7, row 1 is byte 0.
const EditCase kEdits[] = {
    {"", kPattern},
    {"<Del>", kClear},
    {"S", kClear},
    {"<Ins>", kFilled},
    {"R", kFilled},
    {"<Tab>", Inverted(kPattern)},
    {"<Tab><Tab>", kPattern},
    {"<Del>+", With(kClear, 0, 0x80)},
    {"<Del><End>+", With(kClear, 0, 0x01)},
    {"<Del><PgDn>+", With(kClear, 15, 0x80)},
    {"<Del><Right><Down><Down>+", With(kClear, 2, 0x40)},
    {"<Ins><End><PgDn>-", With(kFilled, 15, 0xFE)},
    {"<Space>", With(kPattern, 0, 0x00)},
    {"<Right><Space>", With(kPattern, 0, 0xC0)},
    {"<Space><Space>", kPattern},
    {"<Del>+<Right>+<Right>+<Right>+<Right>+<Right>+<Right>+<Right>+", With(kClear, 0, 0xFF)},
};

class KeepTest : public GlyphEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(KeepTest, EnterPacksTheGridIntoTheFontAndTheAdapter) {
  ASSERT_EQ(Run(std::string("<Enter>") + GetParam().keys + "<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), GetParam().kept);
  EXPECT_EQ(AdapterGlyph(128), GetParam().kept);
  EXPECT_EQ(platform::MouseDriver().screen_mask, 0xFFFF);
  EXPECT_EQ(platform::MouseDriver().cursor_mask, 0x7700);
  // Back on the table, the view shows the kept glyph.
  const bool top_left_on = (GetParam().kept[0] & 0x80) != 0;
  EXPECT_EQ(ScreenBytes(40, 3, 2), top_left_on ? "\xB1\xB1" : "  ");
}

INSTANTIATE_TEST_SUITE_P(Edits, KeepTest, ::testing::ValuesIn(kEdits));

class CancelTest : public GlyphEditorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelTest, EscLeavesFontAdapterAndViewAsTheyWere) {
  const Glyph adapter_before = GlyphOf(fontfile::FontOfImage(platform::RomFont()), 128);
  ASSERT_EQ(Run(std::string("<Enter>") + GetParam() + "<Esc>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
  EXPECT_EQ(AdapterGlyph(128), adapter_before);
  EXPECT_EQ(platform::MouseDriver().screen_mask, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (kPattern[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
      ASSERT_EQ(ScreenBytes(40 + 2 * x, 3 + y, 2), on ? "\xB1\xB1" : "  ") << x << "," << y;
    }
  }
  EXPECT_EQ(ScreenBytes(2, 25, 14), "Choose symbol ");
}

INSTANTIATE_TEST_SUITE_P(Edits, CancelTest,
                         ::testing::Values("", "<Del>", "<Ins>", "<Tab>", "<Space>", "+<Down>-", "S", "R",
                                           "8FEB", "<Del>UY", "C<Del>V"));

TEST_F(GlyphEditorTest, KeepOnCodeZeroChangesTheFontButNotTheAdapter) {
  const Glyph adapter_before = GlyphOf(fontfile::FontOfImage(platform::RomFont()), 0);
  ASSERT_EQ(Run("<Up><Up><Enter><Ins><Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 0), kFilled);
  EXPECT_EQ(AdapterGlyph(0), adapter_before);
  EXPECT_EQ(platform::MouseDriver().cursor_mask, 0x7700);
  EXPECT_EQ(ScreenBytes(40, 3, 2), "\xB1\xB1");
}

TEST_F(GlyphEditorTest, EachOpeningStartsAtTheTopLeftWithAFreshCopy) {
  ASSERT_EQ(Run("<Enter><End><PgDn><Del><Esc><Enter>"), kScriptUsedUp);
  EXPECT_EQ(AttributeAt(40, 3), kCursorCell);
  EXPECT_EQ(ScreenBytes(40, 3, 2), "\xB0\xB0");  // kPattern's top left pixel again
}

// kPattern after the transform, which glyph_transforms_test checks itself.
Glyph Transformed(void (*transform)(GlyphCells&, int)) {
  GlyphCells cells = UnpackGlyph(kPattern.data(), 16);
  transform(cells, 16);
  Glyph glyph{};
  PackGlyph(cells, 16, glyph.data());
  return glyph;
}

// Each key, in both letter cases, reaches its transform of the whole grid.
const EditCase kTransformKeys[] = {
    {"8", Transformed(ShiftUp)},        {"2", Transformed(ShiftDown)},      {"4", Transformed(ShiftLeft)},
    {"6", Transformed(ShiftRight)},     {"F", Transformed(FlipLeftRight)},  {"f", Transformed(FlipLeftRight)},
    {"E", Transformed(FlipUpsideDown)}, {"e", Transformed(FlipUpsideDown)}, {"B", Transformed(Embolden)},
    {"b", Transformed(Embolden)},
};

INSTANTIATE_TEST_SUITE_P(Transforms, KeepTest, ::testing::ValuesIn(kTransformKeys));

Glyph LinesUp(Glyph glyph) {
  std::rotate(glyph.begin(), glyph.begin() + 1, glyph.end());
  return glyph;
}

// The grid's own undo (U) and redo (Y) before Enter keeps the glyph.
const EditCase kGridSteps[] = {
    {"U", kPattern},
    {"Y", kPattern},
    {"<Del>U", kPattern},
    {"<Del>u", kPattern},
    {"<Del>UY", kClear},
    {"<Del>uy", kClear},
    {"<Del>UYU", kPattern},
    {"<Del>UUUY", kClear},
    {"<Del><Ins>U", kClear},
    {"<Del><Ins>UU", kPattern},
    {"<Del><Ins>UUYY", kFilled},
    {"<Del><Ins>UUYYY", kFilled},
    // A change after an undo forgets what was undone.
    {"<Del>U<Tab>Y", Inverted(kPattern)},
    {"<Del>U<Tab>UY", Inverted(kPattern)},
    // A key that changes nothing is no step; moving the cursor is none.
    {"<Del>+U", kClear},
    {"<Del>++U", kClear},
    {"<Del>-U", kPattern},
    {"<Space><Right><Down>U", kPattern},
    // The cursor stays where it was: column 3 of line 2 after the undo.
    {"<Right><Right><Space><Down>U+", With(kPattern, 1, 0x21)},
    {"8U", kPattern},
    {"8FBUU", LinesUp(kPattern)},  // back to the grid after 8
    {"C<Del>VU", kClear},
    {"C<Del>VUU", kPattern},
    {"C<Del>VUY", kPattern},
};

INSTANTIATE_TEST_SUITE_P(GridSteps, KeepTest, ::testing::ValuesIn(kGridSteps));

std::string Repeated(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

// Del and then 1,000 changes of one pixel: 1,001 undos reach the glyph as it
// was opened, where a history of 1,000 steps stops at the cleared grid.
TEST_F(GlyphEditorTest, ThousandGridChangesAreAllUndone) {
  const std::string edits = "<Del>" + Repeated("+-", 500);
  ASSERT_EQ(Run("<Enter>" + edits + Repeated("U", 1001) + "<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
  ASSERT_EQ(Run("<Enter>" + edits + Repeated("U", 1001) + Repeated("Y", 1001) + "<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), kClear);
}

// Each opening of the editor has a history of its own.
TEST_F(GlyphEditorTest, UndoDoesNotReachAnEarlierOpening) {
  ASSERT_EQ(Run("<Enter><Del><Enter><Enter>U<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), kClear);
}

// The clipboard from a fresh state folder file for each test.
class GlyphClipboardTest : public GlyphEditorTest {
 protected:
  void SetUp() override {
    GlyphEditorTest::SetUp();
    testing_support::FreshMachine();
    std::filesystem::remove(platform::StateFilePath("clipboard.bin"));
    ForgetClipboard();
  }
};

TEST_F(GlyphClipboardTest, CopyKeepsTheGridAsOneGlyphOfTheFontsHeight) {
  ASSERT_EQ(Run("<Enter><Tab>c<Esc>"), kScriptUsedUp);
  const Glyph inverted = Inverted(kPattern);
  ASSERT_EQ(Clipboard().height, 16);
  EXPECT_EQ(Clipboard().bits, std::vector<uint8_t>(inverted.begin(), inverted.end()));
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
  // Kept in the state folder: read again, the glyph is there.
  ForgetClipboard();
  EXPECT_EQ(Clipboard().Count(), 1);
}

TEST_F(GlyphClipboardTest, PasteOfTheCopiedGridIntoAnotherGlyph) {
  ASSERT_EQ(Run("<Enter>C<Esc><Right><Enter>V<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 129), kPattern);
  EXPECT_EQ(AdapterGlyph(129), kPattern);
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
}

TEST_F(GlyphClipboardTest, PasteOfAnEmptyClipboardLeavesTheGrid) {
  ASSERT_EQ(Run("<Enter><Del>vU<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
}

// The first glyph of the clipboard, copied at 8 lines: its lines on top and
// blank lines below them.
TEST_F(GlyphClipboardTest, PasteFitsAGlyphOfAnotherHeight) {
  CopyGlyphBits(
      8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_EQ(Run("<Enter><Ins>V<Enter>"), kScriptUsedUp);
  EXPECT_EQ(GlyphOf(FontImage, 128), (Glyph{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

// Enter keeps the glyph as one step of the font's history: undone, the font
// and the adapter have the glyph of before; redone, the kept one again.
TEST_F(GlyphEditorTest, KeptGlyphIsOneStepOfTheFontsHistory) {
  ClearFontHistory();
  const Glyph adapter_before = GlyphOf(fontfile::FontOfImage(platform::RomFont()), 128);
  ASSERT_EQ(Run("<Enter><Del>8<Enter>"), kScriptUsedUp);
  int code = -1;
  ASSERT_TRUE(UndoFontStep(code));
  EXPECT_EQ(code, 128);
  EXPECT_EQ(GlyphOf(FontImage, 128), kPattern);
  EXPECT_EQ(AdapterGlyph(128), kPattern);
  EXPECT_NE(AdapterGlyph(128), adapter_before);
  EXPECT_FALSE(UndoFontStep(code));
  ASSERT_TRUE(RedoFontStep(code));
  EXPECT_EQ(GlyphOf(FontImage, 128), kClear);
  EXPECT_EQ(AdapterGlyph(128), kClear);
}

// Esc keeps no step; Enter on an unchanged glyph keeps none either.
TEST_F(GlyphEditorTest, CancelAndUnchangedKeepAreNoFontStep) {
  ClearFontHistory();
  ASSERT_EQ(Run("<Enter><Del><Esc><Enter><Enter>"), kScriptUsedUp);
  int code = -1;
  EXPECT_FALSE(UndoFontStep(code));
}

// The editor on fonts of other heights, installed in the adapter as the
// editor installs them; the selection starts on code 128.
struct HeightFont {
  int height, count;
};

class HeightTest : public testing_support::TableScreenTest {
 protected:
  HeightTest() : TableScreenTest("h.psf") {}

  void Use(HeightFont font) { UseFont(testing_support::PatternedFont(font.height, font.count)); }

  static std::vector<uint8_t> Lines(const fontfile::BitmapFont& font, int code) {
    return {font.Glyph(code), font.Glyph(code) + font.height};
  }
  static std::vector<uint8_t> AdapterLines(int code, int height) {
    const uint8_t* glyph = platform::TheVga().Glyph(code);
    return {glyph, glyph + height};
  }
};

struct HeightCursorCase {
  HeightFont font;
  const char* keys;  // typed in the editor
  int line;          // the cursor's scan line, 1 to the height
};

std::ostream& operator<<(std::ostream& out, const HeightCursorCase& c) {
  return out << "8x" << c.font.height << " " << c.keys;
}

// 8 and 14 lines one a row; 17 and 32 two a row, 17 with a last row of one.
const HeightCursorCase kHeightCursorMoves[] = {
    {{8, 512}, "", 1},
    {{8, 512}, "<Up>", 8},
    {{8, 512}, "<PgDn>", 8},
    {{8, 512}, "Q", 8},
    {{8, 512}, "<PgDn><Down>", 1},
    {{14, 512}, "<Up>", 14},
    {{14, 512}, "<Down><Down>", 3},
    {{14, 512}, "<PgDn><Up><PgUp>", 1},
    {{17, 256}, "<Up>", 17},
    {{17, 256}, "<PgDn><Up>", 16},
    {{17, 256}, "<PgDn><Down>", 1},
    {{32, 256}, "<Down>", 2},
    {{32, 256}, "<Down><Down>", 3},
    {{32, 256}, "<Up>", 32},
    {{32, 256}, "<PgDn><Up>", 31},
    {{32, 256}, "<PgDn><Down>", 1},
};

class HeightCursorTest : public HeightTest, public ::testing::WithParamInterface<HeightCursorCase> {};

// Up to 16 lines the cursor's cell is light green on red on the line's row;
// above, the row of its two lines shows the cursor's line as a red or green
// background, the other line as the half block of its half.
TEST_P(HeightCursorTest, CursorWrapsAtTheFontsHeightAndTheRulerMarksItsLine) {
  const HeightCursorCase& c = GetParam();
  Use(c.font);
  ASSERT_EQ(RunTableScreen(std::string("<Enter>") + c.keys), kScriptUsedUp);
  const bool two_a_row = c.font.height > 16;
  const int cursor_row = 3 + (two_a_row ? (c.line - 1) / 2 : c.line - 1);
  const std::string label = std::to_string(c.line) + "--";
  EXPECT_EQ(ScreenBytes(35, cursor_row, static_cast<int>(label.size())), label);
  EXPECT_EQ(AttributeAt(35, cursor_row), 0x1A);
  const uint8_t cursor_cell = AttributeAt(40, cursor_row);
  if (two_a_row) {
    EXPECT_TRUE((cursor_cell & 0x70) == 0x40 || (cursor_cell & 0x70) == 0x20) << int{cursor_cell};
    EXPECT_EQ(ScreenBytes(40, cursor_row, 2), c.line % 2 == 1 ? "\xDC\xDC" : "\xDF\xDF");
  } else {
    EXPECT_EQ(cursor_cell, kCursorCell);
  }
  for (int row = 3; row <= 18; ++row) {
    for (int column = 40; column <= 55; ++column) {
      if (row == cursor_row && column <= 41) continue;
      ASSERT_EQ(AttributeAt(column, row), kGridCell) << column << "," << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, HeightCursorTest, ::testing::ValuesIn(kHeightCursorMoves));

enum class Kept { kAllOn, kAllOff, kInverted, kLastLineLeftDot, kLastLineRightDot, kSecondLineLeftDot };

struct HeightKeepCase {
  HeightFont font;
  const char* keys;  // typed in the editor before Enter
  Kept kept;
};

std::ostream& operator<<(std::ostream& out, const HeightKeepCase& c) {
  return out << "8x" << c.font.height << "/" << c.font.count << " " << c.keys;
}

const HeightKeepCase kHeightEdits[] = {
    {{8, 512}, "<Ins>", Kept::kAllOn},
    {{8, 512}, "<Del>", Kept::kAllOff},
    {{8, 512}, "<Tab>", Kept::kInverted},
    {{8, 512}, "<Del><PgDn>+", Kept::kLastLineLeftDot},
    {{8, 512}, "<Del><Up><End>+", Kept::kLastLineRightDot},
    {{14, 512}, "<Ins>", Kept::kAllOn},
    {{14, 512}, "<Tab>", Kept::kInverted},
    {{14, 512}, "<Del><PgDn>+", Kept::kLastLineLeftDot},
    {{17, 256}, "<Ins>", Kept::kAllOn},
    {{17, 256}, "<Del><PgDn>+", Kept::kLastLineLeftDot},
    {{32, 256}, "<Ins>", Kept::kAllOn},
    {{32, 256}, "<Del>", Kept::kAllOff},
    {{32, 256}, "<Tab>", Kept::kInverted},
    {{32, 256}, "<Del><Down>+", Kept::kSecondLineLeftDot},
    {{32, 256}, "<Del><Up><End><Space>", Kept::kLastLineRightDot},
};

std::vector<uint8_t> Expected(Kept kept, std::vector<uint8_t> lines) {
  const size_t last = lines.size() - 1;
  switch (kept) {
    case Kept::kAllOn: std::fill(lines.begin(), lines.end(), uint8_t{0xFF}); break;
    case Kept::kInverted:
      for (uint8_t& line : lines) line = static_cast<uint8_t>(~line);
      break;
    case Kept::kAllOff:
    case Kept::kLastLineLeftDot:
    case Kept::kLastLineRightDot:
    case Kept::kSecondLineLeftDot: std::fill(lines.begin(), lines.end(), uint8_t{0}); break;
  }
  if (kept == Kept::kLastLineLeftDot) lines[last] = 0x80;
  if (kept == Kept::kLastLineRightDot) lines[last] = 0x01;
  if (kept == Kept::kSecondLineLeftDot) lines[1] = 0x80;
  return lines;
}

class HeightKeepTest : public HeightTest, public ::testing::WithParamInterface<HeightKeepCase> {};

// The keys work on the font's lines only: the glyph after it in the packed
// font and the grid's cells past the height stay as they were.
TEST_P(HeightKeepTest, EnterKeepsTheFontsLinesAndTheAdapterGetsThemAtItsHeight) {
  const HeightKeepCase& c = GetParam();
  Use(c.font);
  const std::vector<uint8_t> kept = Expected(c.kept, Lines(FontImage, 128));
  const std::vector<uint8_t> next = Lines(FontImage, 129);
  ASSERT_EQ(RunTableScreen(std::string("<Enter>") + c.keys + "<Enter>"), kScriptUsedUp);
  EXPECT_EQ(Lines(FontImage, 128), kept);
  EXPECT_EQ(Lines(FontImage, 129), next);
  EXPECT_EQ(platform::TheVga().glyph_height, c.font.height);
  EXPECT_EQ(AdapterLines(128, c.font.height), kept);
  EXPECT_EQ(AdapterLines(129, c.font.height), next);
}

INSTANTIATE_TEST_SUITE_P(Edits, HeightKeepTest, ::testing::ValuesIn(kHeightEdits));

struct HeightTransformCase {
  HeightFont font;
  const char* keys;  // typed in the editor before Enter
  void (*expected)(std::vector<uint8_t>& lines);
};

std::ostream& operator<<(std::ostream& out, const HeightTransformCase& c) {
  return out << "8x" << c.font.height << " " << c.keys;
}

const HeightTransformCase kHeightTransforms[] = {
    {{8, 512},
     "8",
     [](std::vector<uint8_t>& lines) { std::rotate(lines.begin(), lines.begin() + 1, lines.end()); }},
    {{14, 512},
     "2",
     [](std::vector<uint8_t>& lines) { std::rotate(lines.rbegin(), lines.rbegin() + 1, lines.rend()); }},
    {{32, 256}, "e", [](std::vector<uint8_t>& lines) { std::reverse(lines.begin(), lines.end()); }},
};

class HeightTransformTest : public HeightTest, public ::testing::WithParamInterface<HeightTransformCase> {};

// The shifts wrap and the flip turns at the font's last line; the glyph after
// it in the packed font is left alone.
TEST_P(HeightTransformTest, TransformsWorkOnTheFontsLinesOnly) {
  const HeightTransformCase& c = GetParam();
  Use(c.font);
  std::vector<uint8_t> kept = Lines(FontImage, 128);
  c.expected(kept);
  const std::vector<uint8_t> next = Lines(FontImage, 129);
  ASSERT_EQ(RunTableScreen(std::string("<Enter>") + c.keys + "<Enter>"), kScriptUsedUp);
  EXPECT_EQ(Lines(FontImage, 128), kept);
  EXPECT_EQ(AdapterLines(128, c.font.height), kept);
  EXPECT_EQ(Lines(FontImage, 129), next);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeightTransformTest, ::testing::ValuesIn(kHeightTransforms));

struct ShortGridCase {
  int height;
  const char* keys;
};

std::ostream& operator<<(std::ostream& out, const ShortGridCase& c) {
  return out << "8x" << c.height << " " << c.keys;
}

class ShortGridTest : public HeightTest, public ::testing::WithParamInterface<ShortGridCase> {};

// Fill and Invert turn every dot of the font's lines on and none past them:
// the rows below the glyph's last line and their ruler labels stay blank.
TEST_P(ShortGridTest, RowsPastTheFontsLinesStayBlank) {
  const int height = GetParam().height;
  Use({height, 512});
  ASSERT_EQ(RunTableScreen(std::string("<Enter><Del>") + GetParam().keys), kScriptUsedUp);
  for (int row = 3; row <= 18; ++row) {
    const bool glyph_row = row < 3 + height;
    EXPECT_EQ(ScreenBytes(40, row, 16), glyph_row ? std::string(16, '\xB0') : std::string(16, ' ')) << row;
    EXPECT_EQ(ScreenBytes(35, row, 4),
              glyph_row ? std::to_string(row - 2) + (row - 2 < 10 ? "-- " : "--") : std::string(4, ' '))
        << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ShortGridTest,
                         ::testing::Values(ShortGridCase{8, "<Ins>"}, ShortGridCase{8, "<Tab>"},
                                           ShortGridCase{14, "<Ins>"}, ShortGridCase{14, "<Tab>"}));

struct HalfKeepCase {
  const char* keys;  // on the table, before Enter, Ins, Enter
  int code;
};

std::ostream& operator<<(std::ostream& out, const HalfKeepCase& c) { return out << c.keys; }

// Glyph 256 reaches the adapter like every glyph but 0.
const HalfKeepCase kHalfKeeps[] = {
    {"<PgDn>", 384}, {"Q", 384}, {"<PgDn><Up><Up>", 256}, {"<PgDn><PgUp>", 128}};

class HalfKeepTest : public HeightTest, public ::testing::WithParamInterface<HalfKeepCase> {};

TEST_P(HalfKeepTest, GlyphOfTheHalfShownIsEditedAndReachesTheAdapter) {
  Use({14, 512});
  const int code = GetParam().code;
  const int twin = code ^ 256;  // the same cell of the other half
  const std::vector<uint8_t> twin_lines = Lines(FontImage, twin);
  ASSERT_EQ(RunTableScreen(std::string(GetParam().keys) + "<Enter><Ins><Enter>"), kScriptUsedUp);
  EXPECT_EQ(CurrentGlyph, code);
  EXPECT_EQ(Lines(FontImage, code), std::vector<uint8_t>(14, 0xFF));
  EXPECT_EQ(AdapterLines(code, 14), std::vector<uint8_t>(14, 0xFF));
  EXPECT_EQ(Lines(FontImage, twin), twin_lines);
  EXPECT_EQ(AdapterLines(twin, 14), twin_lines);
}

INSTANTIATE_TEST_SUITE_P(Halves, HalfKeepTest, ::testing::ValuesIn(kHalfKeeps));

// Runs of the built editor on a new file.
class GlyphEditorRunTest : public ::testing::Test {
 protected:
  testing_support::RunResult Tulka(const std::string& keys) const {
    testing_support::RunOptions options;
    options.args = {"A.FNT"};
    options.keys = keys;
    return sandbox_.Tulka(options);
  }

  std::string FileGlyph(int code) const {
    return sandbox_.Read("A.FNT").substr(48 + 16 * static_cast<size_t>(code), 16);
  }

  testing_support::Sandbox sandbox_;
};

TEST_F(GlyphEditorRunTest, KeepOfCodeSixtyFiveReachesTheAdapterAndTheSavedFile) {
  const auto result = Tulka("<Up><Right><Enter><Del><Enter>*");
  ASSERT_EQ(result.exit_code, 255) << result.err;
  EXPECT_EQ(result.DumpFile("font.bin").substr(65 * 16, 16), std::string(16, '\0'));
  EXPECT_EQ(FileGlyph(65), std::string(16, '\0'));
}

TEST_F(GlyphEditorRunTest, KeepOfCodeZeroReachesTheSavedFileButNotTheAdapter) {
  const auto before = Tulka("");
  ASSERT_EQ(before.exit_code, 255) << before.err;
  const std::string adapter_glyph = before.DumpFile("font.bin").substr(0, 16);
  ASSERT_NE(adapter_glyph, std::string(16, '\xFF'));
  const auto result = Tulka("<Up><Up><Enter><Ins><Enter>*");
  ASSERT_EQ(result.exit_code, 255) << result.err;
  EXPECT_EQ(FileGlyph(0), std::string(16, '\xFF'));
  EXPECT_EQ(result.DumpFile("font.bin").substr(0, 16), adapter_glyph);
}

}  // namespace
}  // namespace screens
