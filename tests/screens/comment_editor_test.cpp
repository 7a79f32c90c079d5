#include "screens/comment_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/machine/vga.h"
#include "screens/editor_state.h"
#include "tests/support/machine.h"

namespace screens {
namespace {

using testing_support::AttributeAt;
using testing_support::ExitCodeOf;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

constexpr int kWidth = 70;
constexpr uint8_t kMarker = 0x02;
constexpr uint8_t kCursorLineMarker = 0x0A;
constexpr uint8_t kText = 0x0F;

std::string Padded(std::string text) {
  text.resize(kWidth, ' ');
  return text;
}

std::string Repeated(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// 69 letters and a Z in the last column.
const std::string kFullLine = std::string(69, 'a') + "Z";

class CommentEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& line : CommentBlock) line.Assign("");
  }

  // Runs the editor on keys that leave it waiting for one more key, so that
  // its screen and cursor can be looked at.
  static void EditUntilKeysRunOut(const std::string& keys) {
    FreshMachine(keys);
    ASSERT_EQ(ExitCodeOf(EditComment), 255) << "the editor ended before its keys ran out";
  }

  static int CursorColumn() { return platform::TheVga().cursor_column + 1 - 5; }
  static int CursorLine() { return platform::TheVga().cursor_row + 1 - 2; }
};

struct EditCase {
  const char* name;
  std::string line_one;  // before editing
  std::string keys;
  std::string edited;  // line 1 afterwards, before filling out
  int line;
  int column;
};

const EditCase kEditCases[] = {
    {"DownOnLineTenStays", "", Repeated("<Down>", 10), "", 10, 1},
    {"UpOnLineOneStays", "", "<Up>", "", 1, 1},
    {"RightOnColumnSeventyStays", "", Repeated("<Right>", 70), "", 1, 70},
    {"LeftOnColumnOneStays", "", "<Left>", "", 1, 1},
    {"EnterGoesToColumnOneOfTheNextLine", "abc", "<Right><Right><Enter>", "abc", 2, 1},
    {"InsertPushesTheRestRight", "abc", "<Right>XY", "aXYbc", 1, 4},
    {"InsertDropsTheCharacterPushedPastSeventy", kFullLine, "X", "X" + kFullLine.substr(0, 69), 1, 2},
    {"OverwriteReplaces", "abc", "<Ins>XY", "XYc", 1, 3},
    {"OverwriteAtSeventyReplacesAndStays", kFullLine, Repeated("<Right>", 69) + "<Ins>XY",
     std::string(69, 'a') + "Y", 1, 70},
    {"InsertAtSeventyReplacesTheDroppedLastCharacter", kFullLine, Repeated("<Right>", 69) + "X",
     std::string(69, 'a') + "X", 1, 70},
    {"InsAgainGoesBackToInsert", "abc", "<Ins><Ins>X", "Xabc", 1, 2},
    {"DelPullsTheRestLeft", "abcd", "<Right><Del>", "acd", 1, 2},
    {"DelAtSeventyLeavesASpace", kFullLine, Repeated("<Right>", 69) + "<Del>", std::string(69, 'a'), 1, 70},
    {"BackspaceRemovesTheCharacterBefore", "abcd", "<Right><Right><Backspace>", "acd", 1, 2},
    {"BackspaceAtColumnOneDoesNothing", "abcd", "<Backspace>", "abcd", 1, 1},
    {"HomeGoesToTheFirstNonBlank", "   x  y", "<Home>", "   x  y", 1, 4},
    {"HomeOnABlankLineGoesToColumnTwo", "", "<Home>", "", 1, 2},
    {"HomeIgnoresANonBlankInColumnSeventyOnly", std::string(69, ' ') + "Z", "<Home>",
     std::string(69, ' ') + "Z", 1, 2},
    {"HomeFindsANonBlankInColumnSixtyNine", std::string(68, ' ') + "YZ", "<Home>",
     std::string(68, ' ') + "YZ", 1, 69},
    {"EndGoesToTheLastNonBlank", "ab  c", "<End>", "ab  c", 1, 5},
    {"EndOnABlankLineGoesToColumnOne", "", "<Right><Right><End>", "", 1, 1},
    {"EndFindsColumnSeventy", std::string(69, ' ') + "Z", "<End>", std::string(69, ' ') + "Z", 1, 70},
    {"ControlCodesFromTwentyEightAndDeleteAreStored", "", "<#28><#29><#30><#31><#127><#255>",
     "\x1c\x1d\x1e\x1f\x7f\xff", 1, 7},
    {"LowControlCodesDoNothing", "abc", "<#1><#7><#9><#10><#26>", "abc", 1, 1},
    {"OtherExtendedKeysDoNothing", "abc", "<F1><PgDn><#0,27>", "abc", 1, 1},
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class CommentEditTest : public CommentEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(CommentEditTest, ChangesTheLineAndMovesTheCursor) {
  const EditCase& c = GetParam();
  CommentBlock[0].Assign(c.line_one);
  EditUntilKeysRunOut(c.keys);
  EXPECT_EQ(CommentBlock[0].View(), Padded(c.edited));
  EXPECT_EQ(CursorLine(), c.line);
  EXPECT_EQ(CursorColumn(), c.column);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommentEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CommentEditorTest, EnterOnLineTenEndsTheEditor) {
  FreshMachine(Repeated("<Enter>", 9) + "x<Enter>");
  EXPECT_EQ(ExitCodeOf(EditComment), -1);
  EXPECT_EQ(CommentBlock[9].View(), Padded("x"));
}

TEST_F(CommentEditorTest, EveryLineIsSeventyLongAfterwardsAndALongerOneIsCut) {
  CommentBlock[0].Assign("short");
  CommentBlock[1].Assign(kFullLine);
  CommentBlock[2].Assign(std::string(kWidth, 'q'));
  CommentBlock[2].length = 200;  // as a damaged file may claim
  FreshMachine("<Esc>");
  EXPECT_EQ(ExitCodeOf(EditComment), -1);
  for (const auto& line : CommentBlock) EXPECT_EQ(line.length, kWidth);
  EXPECT_EQ(CommentBlock[0].View(), Padded("short"));
  EXPECT_EQ(CommentBlock[1].View(), kFullLine);
  EXPECT_EQ(CommentBlock[2].View(), std::string(kWidth, 'q'));
  EXPECT_EQ(CommentBlock[9].View(), Padded(""));
}

TEST_F(CommentEditorTest, EditorMarksTheCursorLineInBrightGreen) {
  CommentBlock[1].Assign("second");
  EditUntilKeysRunOut("<Down>");
  for (int line = 1; line <= 10; ++line) {
    const int row = line + 2;
    const uint8_t marker = line == 2 ? kCursorLineMarker : kMarker;
    EXPECT_EQ(ScreenBytes(2, row, 4), ">> :") << "line " << line;
    EXPECT_EQ(ScreenBytes(76, row, 4), ": <<") << "line " << line;
    EXPECT_EQ(AttributeAt(2, row), marker) << "line " << line;
    EXPECT_EQ(AttributeAt(79, row), marker) << "line " << line;
    EXPECT_EQ(AttributeAt(6, row), kText) << "line " << line;
    EXPECT_EQ(AttributeAt(75, row), kText) << "line " << line;
  }
  EXPECT_EQ(ScreenBytes(6, 4, kWidth), Padded("second"));
}

TEST_F(CommentEditorTest, CursorIsALowBlockInInsertModeAndAFullOneInOverwriteMode) {
  EditUntilKeysRunOut("");
  EXPECT_EQ(platform::TheVga().cursor_start, 5);
  EXPECT_EQ(platform::TheVga().cursor_end, 6);
  EditUntilKeysRunOut("<Ins>");
  EXPECT_EQ(platform::TheVga().cursor_start, 0);
  EXPECT_EQ(platform::TheVga().cursor_end, 6);
}

TEST_F(CommentEditorTest, ViewShowsEachLineBetweenGreenMarkersOnBlack) {
  CommentBlock[0].Assign("abc");
  CommentBlock[4].Assign(std::string(kWidth, 'q'));
  CommentBlock[4].length = 200;
  FreshMachine();
  ShowComment();
  EXPECT_EQ(ScreenBytes(2, 3, 11), ">> :abc: <<");
  EXPECT_EQ(AttributeAt(2, 3), kMarker);
  EXPECT_EQ(AttributeAt(6, 3), kText);
  EXPECT_EQ(AttributeAt(9, 3), kMarker);
  EXPECT_EQ(ScreenBytes(2, 4, 8), ">> :: <<");
  EXPECT_EQ(ScreenBytes(2, 7, 78), ">> :" + std::string(kWidth, 'q') + ": <<");
  EXPECT_EQ(CommentBlock[0].View(), "abc");  // the view changes nothing
}

}  // namespace
}  // namespace screens
