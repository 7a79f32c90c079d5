#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/vga.h"
#include "tests/support/machine.h"
#include "toolkit/toolkit_settings.h"

namespace toolkit {
namespace {

using testing_support::AttributeAt;
using testing_support::CharacterAt;
using testing_support::ScreenBytes;

constexpr uint8_t kMarker = '#';
constexpr uint8_t kMarkerAttribute = 0x07;
constexpr int kKeysRanOut = 255;

// The closing dialogue's colours, with disabled colours of their own.
constexpr uint8_t kFrameAttribute = 0x63;     // FrameFore cyan on WindowBack brown
constexpr uint8_t kItemAttribute = 0x6F;      // ItemFore white on brown
constexpr uint8_t kSelectAttribute = 0x1A;    // SelectFore light green on SelectBack blue
constexpr uint8_t kDisabledAttribute = 0x68;  // DisabledFore dark grey on brown
constexpr uint8_t kDisabledSelectAttribute = 0x6C;

std::string Repeat(uint8_t character, int count) {
  return std::string(static_cast<size_t>(count), static_cast<char>(character));
}
std::string Repeat(const std::string& keys, int count) {
  std::string script;
  for (int i = 0; i < count; ++i) script += keys;
  return script;
}

std::string Edge(uint8_t left, uint8_t line, uint8_t right, int width) {
  return static_cast<char>(left) + Repeat(line, width - 2) + static_cast<char>(right);
}

std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Frame {
  uint8_t x1, y1, x2, y2;
};

constexpr Frame kClosingFrame{25, 20, 55, 23};
constexpr Frame kThreeRows{10, 5, 30, 9};

const std::vector<std::string> kClosingItems = {"Yes, set this font", "No, load the default font"};

// A fresh machine running the key script, its screen full of markers so that
// every cell the menu writes shows, the menu items set.
class MenuTest : public ::testing::Test {
 protected:
  static void Start(const std::string& keys, const std::vector<std::string>& items) {
    testing_support::FreshMachine(keys);
    for (platform::Cell& cell : platform::TheVga().cells) cell = {kMarker, kMarkerAttribute};
    WindowBack = 6;
    ItemFore = 15;
    FrameFore = 3;
    SelectFore = 10;
    SelectBack = 1;
    DisabledFore = 8;
    DisabledSelectFore = 12;
    for (size_t i = 0; i < items.size(); ++i) MenuItems[i + 1].Assign(items[i]);
  }

  static int Choose(const Frame& f, int count) { return ChooseFromMenu(f.x1, f.y1, f.x2, f.y2, count); }

  // Runs the menu until its key script is used up; the screen then shows the
  // menu as the last key left it.
  static void ChooseUntilKeysRunOut(const Frame& f, int count) {
    ASSERT_EQ(testing_support::ExitCodeOf([&] { Choose(f, count); }), kKeysRanOut);
  }

  // The item rows inside the frame, blanks at the end removed.
  static std::vector<std::string> ShownItems(const Frame& f) {
    std::vector<std::string> rows;
    for (int row = f.y1 + 1; row < f.y2; ++row)
      rows.push_back(RightTrimmed(ScreenBytes(f.x1 + 1, row, f.x2 - f.x1 - 1)));
    return rows;
  }

  // The row whose item shows in the highlight colours, or 0.
  static int HighlightedRow(const Frame& f) {
    for (int row = f.y1 + 1; row < f.y2; ++row)
      if (AttributeAt(f.x1 + 1, row) == kSelectAttribute) return row;
    return 0;
  }

  static void ExpectRowAttributes(int x1, int x2, int row, uint8_t attribute) {
    for (int column = x1; column <= x2; ++column) ASSERT_EQ(AttributeAt(column, row), attribute) << column;
  }
};

struct ChoiceCase {
  const char* keys;
  int result;
};

TEST_F(MenuTest, ClosingQuestionAnswersTheKeys) {
  const ChoiceCase cases[] = {
      {"<Enter>", 1},
      {"<Down><Enter>", 2},
      {"<Down><Down><Enter>", 2},  // no wrap to the first item
      {"<Up><Enter>", 1},          // nor to the last
      {"<Down><Up><Enter>", 1},
      {"<Esc>", kMenuEscape},
      {"<Down><Esc>", kMenuEscape},
      {"<F1>", kMenuHelp},
      {"<Down><F1>", kMenuHelp},
      {";<Enter>", 1},             // F1's code typed as a character
      {"P<Enter>", 1},             // Down's code typed as a character
      {"<Down>H<Enter>", 2},       // Up's code typed as a character
      {"<Left><Home><Enter>", 1},  // other extended keys
      {"<#0,13>", 1},              // an extended key is known as Enter by its code
      {"<Down><#0,27>", kMenuEscape},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys, kClosingItems);
    EXPECT_EQ(Choose(kClosingFrame, 2), c.result);
  }
}

TEST_F(MenuTest, ClosingQuestionIsDrawnInItsColoursWithTheFirstItemHighlighted) {
  Start("", kClosingItems);
  ChooseUntilKeysRunOut(kClosingFrame, 2);

  EXPECT_EQ(ScreenBytes(25, 20, 31), Edge(0xC9, 0xCD, 0xBB, 31));
  EXPECT_EQ(ScreenBytes(25, 21, 31),
            "\xBA"
            "Yes, set this font           "
            "\xBA");
  EXPECT_EQ(ScreenBytes(25, 22, 31),
            "\xBA"
            "No, load the default font    "
            "\xBA");
  EXPECT_EQ(ScreenBytes(25, 23, 31), Edge(0xC8, 0xCD, 0xBC, 31));
  ExpectRowAttributes(25, 55, 20, kFrameAttribute);
  ExpectRowAttributes(25, 55, 23, kFrameAttribute);
  for (int row : {21, 22}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttributeAt(25, row), kFrameAttribute);
    EXPECT_EQ(AttributeAt(55, row), kFrameAttribute);
    EXPECT_EQ(CharacterAt(24, row), kMarker);
    EXPECT_EQ(CharacterAt(56, row), kMarker);
  }
  ExpectRowAttributes(26, 54, 21, kSelectAttribute);
  ExpectRowAttributes(26, 54, 22, kItemAttribute);
}

TEST_F(MenuTest, DownMovesTheHighlightColours) {
  Start("<Down>", kClosingItems);
  ChooseUntilKeysRunOut(kClosingFrame, 2);
  ExpectRowAttributes(26, 54, 21, kItemAttribute);
  ExpectRowAttributes(26, 54, 22, kSelectAttribute);
}

TEST_F(MenuTest, ItemLongerThanTheInsideIsCutAtTheFrame) {
  Start("", {"An item that is much longer than the inside of the frame"});
  ChooseUntilKeysRunOut(kClosingFrame, 1);
  EXPECT_EQ(ScreenBytes(25, 21, 32),
            "\xBA"
            "An item that is much longer t"
            "\xBA#");
}

TEST_F(MenuTest, ReturnLeavesTheCursorHiddenAndTheBorderBlack) {
  Start("<Down><Enter>", kClosingItems);
  platform::BiosSetBorder(5);
  platform::BiosSetCursorShape(6, 7);
  ASSERT_TRUE(platform::TheVga().CursorVisible());
  EXPECT_EQ(Choose(kClosingFrame, 2), 2);
  EXPECT_FALSE(platform::TheVga().CursorVisible());
  EXPECT_EQ(platform::TheVga().border, 0);
}

struct ViewCase {
  const char* name;
  std::vector<std::string> items;
  std::string keys;
  std::vector<std::string> shown;  // the three item rows
  int highlighted_row;             // 0: no ordinary item highlighted
};

const std::string kSeparatorRow = Repeat(0xC4, 19);

TEST_F(MenuTest, WindowScrollsToKeepTheHighlightWithinTheList) {
  const std::vector<std::string> five = {"One", "Two", "Three", "Four", "Five"};
  const ViewCase cases[] = {
      {"start", five, "", {"One", "Two", "Three"}, 6},
      {"to the last row", five, "<Down><Down>", {"One", "Two", "Three"}, 8},
      {"one scroll", five, "<Down><Down><Down>", {"Two", "Three", "Four"}, 8},
      {"two scrolls", five, Repeat("<Down>", 4), {"Three", "Four", "Five"}, 8},
      {"no further than the last", five, Repeat("<Down>", 6), {"Three", "Four", "Five"}, 8},
      {"up inside the window", five, Repeat("<Down>", 4) + "<Up><Up>", {"Three", "Four", "Five"}, 6},
      {"up scrolls back", five, Repeat("<Down>", 4) + Repeat("<Up>", 3), {"Two", "Three", "Four"}, 6},
      {"skip scrolls by two",
       {"One", "Two", "Three", "--", "Five"},
       Repeat("<Down>", 3),
       {"Three", kSeparatorRow, "Five"},
       8},
      {"skip down stops at the last item",
       {"One", "Two", "--", "Four"},
       "<Down><Down>",
       {"Two", kSeparatorRow, "Four"},
       8},
      {"skip up stops at the first item",
       {"One", "--", "Three", "Four"},
       "<Down><Down><Up><Up>",
       {"One", kSeparatorRow, "Three"},
       6},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys, c.items);
    ChooseUntilKeysRunOut(kThreeRows, static_cast<int>(c.items.size()));
    EXPECT_EQ(ShownItems(kThreeRows), c.shown);
    EXPECT_EQ(HighlightedRow(kThreeRows), c.highlighted_row);
  }
}

struct SkipCase {
  const char* name;
  std::vector<std::string> items;
  const char* keys;
  int result;
};

TEST_F(MenuTest, HighlightPassesOverSeparatorsAndDisabledItems) {
  const SkipCase cases[] = {
      {"separator, down", {"First", "--", "Third"}, "<Down><Enter>", 3},
      {"separator, up", {"First", "--", "Third"}, "<Down><Up><Enter>", 1},
      {"disabled, down", {"First", "-Off", "Third"}, "<Down><Enter>", 3},
      {"disabled, up", {"First", "-Off", "Third"}, "<Down><Up><Enter>", 1},
      {"two in a row: rests on the second", {"First", "-Off", "--", "Fourth"}, "<Down><Enter>", 3},
      {"disabled first item starts highlighted", {"-Off", "Second"}, "<Enter>", 1},
      {"up over a disabled first item", {"-Off", "Second"}, "<Down><Up><Enter>", 1},
      {"down over a last separator", {"First", "Second", "--"}, "<Down><Down><Enter>", 3},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys, c.items);
    EXPECT_EQ(Choose(kThreeRows, static_cast<int>(c.items.size())), c.result);
  }
}

TEST_F(MenuTest, SeparatorJoinsTheFrameSidesInFrameColours) {
  Start("", {"First", "--ignored text", "Third"});
  ChooseUntilKeysRunOut(kThreeRows, 3);
  EXPECT_EQ(ScreenBytes(10, 7, 21), Edge(0xC7, 0xC4, 0xB6, 21));
  ExpectRowAttributes(10, 30, 7, kFrameAttribute);
}

struct DisabledCase {
  const char* name;
  std::vector<std::string> items;
  int row;
  uint8_t attribute;
};

TEST_F(MenuTest, DisabledItemShowsWholeInDisabledColours) {
  const DisabledCase cases[] = {
      {"ordinary", {"First", "-Off"}, 7, kDisabledAttribute},
      {"highlighted", {"-Off", "Second"}, 6, kDisabledSelectAttribute},
  };
  for (const DisabledCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("", c.items);
    ChooseUntilKeysRunOut(kThreeRows, 2);
    EXPECT_EQ(RightTrimmed(ScreenBytes(11, c.row, 19)), "-Off");
    ExpectRowAttributes(11, 29, c.row, c.attribute);
    EXPECT_EQ(AttributeAt(10, c.row), kFrameAttribute);
    EXPECT_EQ(AttributeAt(30, c.row), kFrameAttribute);
  }
}

struct ShortListCase {
  const char* name;
  std::vector<std::string> items;
  int count;
  int rows_drawn;
};

TEST_F(MenuTest, RowsUnderTheLastItemDrawnKeepWhatTheyHeld) {
  const Frame frame{10, 5, 30, 11};  // five item rows
  const ShortListCase cases[] = {
      {"fewer items than rows", {"Yes", "No"}, 2, 2},
      {"drawing ends at @", {"First", "@", "Third"}, 3, 1},
  };
  for (const ShortListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("", c.items);
    ChooseUntilKeysRunOut(frame, c.count);
    for (int row = 6 + c.rows_drawn; row <= 10; ++row)
      EXPECT_EQ(ScreenBytes(10, row, 21), Repeat(kMarker, 21)) << "row " << row;
    EXPECT_EQ(ScreenBytes(10, 11, 21), Edge(0xC8, 0xCD, 0xBC, 21));
  }
}

TEST_F(MenuTest, CountIsTakenWithinTheListCapacity) {
  const struct {
    int count;
    std::string keys;
    int result;
  } cases[] = {
      {0, "<Down><Enter>", 1},
      {-4, "<Down><Enter>", 1},
      {kMenuCapacity + 10, Repeat("<Down>", kMenuCapacity + 5) + "<Enter>", kMenuCapacity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Start(c.keys, {});
    EXPECT_EQ(Choose(kThreeRows, c.count), c.result);
  }
}

}  // namespace
}  // namespace toolkit
