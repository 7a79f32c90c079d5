// The character table's undo and redo and its glyph clipboard, through key
// scripts on the headless back-end: the font and the adapter after each aid,
// its undo and its redo, the mark's colour, where the selection goes, and the
// clipboard carried from one run of the built editor to another.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fontfile/psf_font.h"
#include "platform/dos/state_file.h"
#include "platform/machine/vga.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/glyph_clipboard.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"
#include "tests/support/table_screen_fixture.h"

namespace screens {
namespace {

using testing_support::AttributeAt;
using testing_support::PatternedFont;

constexpr int kScriptUsedUp = 255;

constexpr uint8_t kTableCell = 0x1E;     // yellow on blue
constexpr uint8_t kSelectedCell = 0x5F;  // white on magenta
constexpr uint8_t kMarkedCell = 0x30;    // black on cyan

int CellColumn(int code) { return code % 256 % 64 + 9; }
int CellRow(int code) { return code % 256 / 64 + 20; }

std::string Times(const std::string& key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

// No clipboard from the tests before: the state folder's file removed and
// the clipboard read again.
void EmptyClipboard() {
  testing_support::FreshMachine();
  static_cast<void>(platform::RemoveStateFile(platform::StateFilePath("clipboard.bin")));
  ForgetClipboard();
}

// The table run in this process on a patterned font (every glyph differs)
// in a PSF file, installed as the editor installs it.
class TableAidsTest : public testing_support::TableScreenTest {
 protected:
  TableAidsTest() : TableScreenTest("aids.psf") {}

  void SetUp() override {
    TableScreenTest::SetUp();
    EmptyClipboard();
  }

  void Use(int height, int count) {
    UseFont(PatternedFont(height, count));
    start_ = FontImage.bits;
  }

  // A run of the screen on the font as it was at Use.
  void RunFromStart(const std::string& keys) {
    FontImage.bits = start_;
    ASSERT_EQ(RunTableScreen(keys), kScriptUsedUp) << keys;
  }

  // Every glyph the adapter can show (all but 0, which it is never sent) as
  // the font being edited has it.
  static void ExpectAdapterHoldsTheFont() {
    for (int code = 1; code < FontImage.Count(); ++code) {
      const uint8_t* shown = platform::TheVga().Glyph(code);
      ASSERT_TRUE(std::equal(shown, shown + FontImage.height, FontImage.Glyph(code))) << "glyph " << code;
    }
  }

  std::vector<uint8_t> start_;
};

struct AidCase {
  const char* what;
  int height, count;
  const char* keys;  // from the selection on glyph 128
};

std::ostream& operator<<(std::ostream& out, const AidCase& c) { return out << c.what; }

const AidCase kAids[] = {
    {"cut", 16, 256, "X"},
    {"cut a range to the right", 16, 256, "B<Right><Right><Right>x"},
    {"cut a range to the left, past a row", 16, 256, "B<Up><Left>X"},
    {"paste one glyph", 16, 256, "C<Right>V"},
    {"paste a range", 16, 256, "B<Right><Right>c<Down>v"},
    {"paste from the low end of a marked range", 16, 256, "<Up>C<Down><Right><Right>B<Left>V"},
    {"paste past the last glyph", 16, 256, "B<Right><Right><Right>C<Down><Left><Left><Left><Left>V"},
    {"swap", 16, 256, "B<Right>W"},
    {"swap with a glyph before it", 16, 256, "<Down>b<Up><Up>w"},
    {"cut in the second half", 14, 512, "<PgDn>X"},
    {"swap across the halves", 14, 512, "<PgDn>B<PgUp>W"},
    {"cut a range across the halves", 14, 512, "<Down>B<Right><PgDn><Up><Up>X"},
    {"paste past the last of 512", 14, 512, "<Up>B<Right>C<PgDn><Down><Down><Left><Left>V"},
    {"paste of a tall font", 32, 256, "<Up>B<Right><Right>C<Down>V"},
    {"paste of a short font", 1, 512, "B<Right>C<PgDn>V"},
    {"kept glyph", 16, 256, "<Enter><Tab><Enter>"},
    {"kept glyph in the second half", 14, 512, "<PgDn><Right><Enter><Del><Enter>"},
    {"kept glyph pasted in the glyph editor", 32, 512, "<Up>C<Down><Enter>V<Enter>"},
};

class AidTest : public TableAidsTest, public ::testing::WithParamInterface<AidCase> {};

// The aid changes the font; U gives back the font before it, byte for byte,
// in the font and in the adapter; Y after U gives the aid's font again.
TEST_P(AidTest, UndoGivesTheFontBeforeAndRedoTheFontAfter) {
  Use(GetParam().height, GetParam().count);
  const std::string aid = GetParam().keys;
  RunFromStart(aid);
  const std::vector<uint8_t> after = FontImage.bits;
  ASSERT_NE(after, start_);
  ExpectAdapterHoldsTheFont();
  RunFromStart(aid + "U");
  EXPECT_EQ(FontImage.bits, start_);
  ExpectAdapterHoldsTheFont();
  RunFromStart(aid + "uY");
  EXPECT_EQ(FontImage.bits, after);
  ExpectAdapterHoldsTheFont();
}

INSTANTIATE_TEST_SUITE_P(Aids, AidTest, ::testing::ValuesIn(kAids));

// Glyph 255 gets the first glyph of the four copied; nothing is written past
// the font (the sanitizers see to that), and the rest stays.
TEST_F(TableAidsTest, PasteLeavesOutTheGlyphsPastTheFontsLast) {
  Use(16, 256);
  RunFromStart("B<Right><Right><Right>C<Down><Left><Left><Left><Left>V");
  std::vector<uint8_t> expected = start_;
  std::copy_n(start_.begin() + 128 * 16, 16, expected.begin() + 255 * 16);
  EXPECT_EQ(FontImage.bits, expected);
}

TEST_F(TableAidsTest, SwapExchangesTheTwoGlyphs) {
  Use(14, 512);
  RunFromStart("<PgDn>B<PgUp><Right>W");
  std::vector<uint8_t> expected = start_;
  std::swap_ranges(expected.begin() + 384 * 14, expected.begin() + 385 * 14, expected.begin() + 129 * 14);
  EXPECT_EQ(FontImage.bits, expected);
}

struct NoChangeCase {
  const char* what;
  const char* keys;
};

std::ostream& operator<<(std::ostream& out, const NoChangeCase& c) { return out << c.what; }

// None of these changes the font, and none is a step: U after them undoes
// nothing.
const NoChangeCase kNoChanges[] = {
    {"copy", "C<Right>U"},
    {"a range copied", "B<Right><Right>CU"},
    {"swap without a mark", "WU"},
    {"swap with itself", "BWU"},
    {"paste of an empty clipboard", "VU"},
    {"paste of the glyph onto itself", "CVU"},
    {"undo with nothing done", "UUY"},
    {"mark set and cleared", "BBU"},
};

class NoChangeTest : public TableAidsTest, public ::testing::WithParamInterface<NoChangeCase> {};

TEST_P(NoChangeTest, FontStaysAsItWas) {
  Use(16, 256);
  RunFromStart(GetParam().keys);
  EXPECT_EQ(FontImage.bits, start_);
}

INSTANTIATE_TEST_SUITE_P(Keys, NoChangeTest, ::testing::ValuesIn(kNoChanges));

// A swap without a mark is no step, so U takes back the cut before it.
TEST_F(TableAidsTest, UndoAfterAKeyThatChangedNothingTakesBackTheStepBefore) {
  Use(16, 256);
  RunFromStart("X<Right>WU");
  EXPECT_EQ(FontImage.bits, start_);
  EXPECT_EQ(CurrentGlyph, 128);
}

struct FollowCase {
  const char* what;
  int height, count;
  const char* keys;
  int code;  // selected after the keys
};

std::ostream& operator<<(std::ostream& out, const FollowCase& c) { return out << c.what; }

const FollowCase kFollows[] = {
    {"undo of a cut", 16, 256, "<Right>X<Left><Left>U", 129},
    {"redo of a cut", 16, 256, "<Right>X<Left>U<Down>Y", 129},
    {"undo of a range cut: its low end", 16, 256, "<Right>B<Right><Right>X<Up>U", 129},
    {"undo of a swap: the marked glyph", 16, 256, "<Down>B<Up>W<Left>U", 192},
    {"undo with nothing to undo stays", 16, 256, "<Right>U", 129},
    {"undo turns to the second half", 14, 512, "<PgDn><Right>X<PgUp>U", 385},
    {"redo turns to the first half", 14, 512, "<Right>X<Left>U<PgDn>Y", 129},
};

class FollowTest : public TableAidsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, SelectionGoesToTheGlyphTheStepChanged) {
  Use(GetParam().height, GetParam().count);
  RunFromStart(GetParam().keys);
  const int code = GetParam().code;
  EXPECT_EQ(CurrentGlyph, code);
  EXPECT_EQ(AttributeAt(CellColumn(code), CellRow(code)), kSelectedCell);
  const platform::Cell& cell = platform::TheVga().At(CellColumn(code) - 1, CellRow(code) - 1);
  EXPECT_EQ(cell.second_half, code >= 256);
}

INSTANTIATE_TEST_SUITE_P(Steps, FollowTest, ::testing::ValuesIn(kFollows));

struct MarkCase {
  const char* what;
  int count;
  const char* keys;
  int marked;  // the cell shown marked (of the half shown), or -1
};

std::ostream& operator<<(std::ostream& out, const MarkCase& c) { return out << c.what; }

const MarkCase kMarks[] = {
    {"none", 256, "", -1},
    {"the mark under the selection shows the selection", 256, "B", -1},
    {"mark left behind", 256, "B<Right>", 128},
    {"mark moved", 256, "B<Right>B<Right>", 129},
    {"mark cleared on itself", 256, "B<Right><Left>B<Right>", -1},
    {"cleared by a copy", 256, "B<Right>C", -1},
    {"cleared by a cut", 256, "B<Right>X", -1},
    {"cleared by a paste", 256, "C<Right>B<Right>V", -1},
    {"cleared by a swap", 256, "B<Right>W", -1},
    {"kept by undo", 256, "X<Right>B<Right>U<Left>", 129},
    {"in the other half, not shown", 512, "<PgDn>B<PgUp>", -1},
    {"in the half shown again", 512, "<PgDn>B<PgUp><PgDn><Right>", 128},
};

class MarkTest : public TableAidsTest, public ::testing::WithParamInterface<MarkCase> {};

// The marked cell is black on cyan, the selection white on magenta, every
// other cell yellow on blue.
TEST_P(MarkTest, MarkedCellHasColoursOfItsOwn) {
  Use(14, GetParam().count);
  RunFromStart(GetParam().keys);
  for (int cell = 0; cell < 256; ++cell) {
    if (cell == 7 || cell == 8 || cell == 10 || cell == 13) continue;
    const uint8_t expected = cell == CurrentGlyph % 256  ? kSelectedCell
                             : cell == GetParam().marked ? kMarkedCell
                                                         : kTableCell;
    ASSERT_EQ(AttributeAt(CellColumn(cell), CellRow(cell)), expected) << "cell " << cell;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, MarkTest, ::testing::ValuesIn(kMarks));

// A key script of random moves and aids, one aid after each move.
std::string RandomEdits(int edits, unsigned seed) {
  static const std::array<const char*, 8> kMoves = {
      "<Up>", "<Down>", "<Left>", "<Right>", "<PgUp>", "<PgDn>", "<Right><Right><Right>", ""};
  static const std::array<const char*, 6> kAidKeys = {"X", "C", "V", "W", "B", "b"};
  std::mt19937 random(seed);
  std::string keys;
  for (int i = 0; i < edits; ++i) {
    keys += kMoves[random() % kMoves.size()];
    keys += kAidKeys[random() % kAidKeys.size()];
  }
  return keys;
}

// Undoing every edit gives the font at the start, in the font and the
// adapter; redoing them all gives the edited font again.
TEST_F(TableAidsTest, ThousandRandomEditsUndoneGiveTheStartAndRedoneTheEnd) {
  Use(14, 512);
  const std::string edits = RandomEdits(1000, 2027);
  RunFromStart(edits);
  const std::vector<uint8_t> edited = FontImage.bits;
  ASSERT_NE(edited, start_);
  RunFromStart(edits + Times("U", 1000));
  EXPECT_EQ(FontImage.bits, start_);
  ExpectAdapterHoldsTheFont();
  RunFromStart(edits + Times("U", 1000) + Times("Y", 1000));
  EXPECT_EQ(FontImage.bits, edited);
  ExpectAdapterHoldsTheFont();
}

// A damaged clipboard file is no clipboard: V pastes nothing.
TEST_F(TableAidsTest, DamagedClipboardFileIsIgnored) {
  Use(16, 256);
  ASSERT_EQ(platform::WriteStateFile(platform::StateFilePath("clipboard.bin"), std::string("\x10\x02\x00"
                                                                                           "abc",
                                                                                           6)),
            "");
  ForgetClipboard();
  RunFromStart("V");
  EXPECT_EQ(FontImage.bits, start_);
}

// Runs of the built editor in one sandbox, and so one state folder.
class ClipboardRunTest : public ::testing::TestWithParam<int> {
 protected:
  testing_support::RunResult Tulka(const std::string& file, const std::string& keys) const {
    testing_support::RunOptions options;
    options.args = {file};
    options.keys = keys;
    return sandbox_.Tulka(options);
  }

  void WriteFont(const std::string& name, const fontfile::BitmapFont& font) const {
    sandbox_.Write(name, fontfile::WritePsf(font, 2));
  }

  fontfile::BitmapFont ReadFont(const std::string& name) const {
    return fontfile::ReadPsf(sandbox_.Read(name)).font;
  }

  testing_support::Sandbox sandbox_;
};

// Glyphs 128-131 of a font of 16 lines copied in one run, pasted at 192 of a
// font of the test's height in another and saved: their top lines, or blank
// lines below them.
TEST_P(ClipboardRunTest, RangeCopiedInOneRunIsPastedInAnother) {
  const int height = GetParam();
  const fontfile::BitmapFont source = PatternedFont(16, 256);
  WriteFont("FROM.PSF", source);
  WriteFont("TO.PSF", fontfile::BlankFont(8, height, 256));
  const auto copied = Tulka("FROM.PSF", "B<Right><Right><Right>C");
  ASSERT_EQ(copied.exit_code, kScriptUsedUp) << copied.err;
  const auto pasted = Tulka("TO.PSF", "<Down>V*");
  ASSERT_EQ(pasted.exit_code, kScriptUsedUp) << pasted.err;
  const fontfile::BitmapFont result = ReadFont("TO.PSF");
  ASSERT_EQ(result.height, height);
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> expected(static_cast<size_t>(height), 0);
    std::copy_n(source.Glyph(128 + i), std::min(height, 16), expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(result.Glyph(192 + i), result.Glyph(192 + i) + height), expected) << i;
  }
  EXPECT_TRUE(std::all_of(result.Glyph(196), result.Glyph(256), [](uint8_t line) { return line == 0; }));
  EXPECT_TRUE(std::all_of(result.Glyph(0), result.Glyph(192), [](uint8_t line) { return line == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Heights, ClipboardRunTest, ::testing::Values(16, 8, 20));

}  // namespace
}  // namespace screens
