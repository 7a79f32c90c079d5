#include "toolkit/framed_windows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "adapter/text_console.h"
#include "platform/machine/vga.h"
#include "tests/support/machine.h"
#include "toolkit/toolkit_settings.h"

namespace toolkit {
namespace {

using testing_support::AttributeAt;
using testing_support::CharacterAt;
using testing_support::ScreenBytes;

using CellSet = std::set<std::pair<int, int>>;  // (column, row)

constexpr uint8_t kMarker = '#';
constexpr uint8_t kMarkerAttribute = 0x07;
constexpr uint8_t kFrameAttribute = 0x1E;  // the caller's yellow on WindowBack blue
constexpr uint8_t kTitleAttribute = 0x1F;  // TitleFore white on blue

CellSet Rectangle(int x1, int y1, int x2, int y2) {
  CellSet cells;
  for (int column = x1; column <= x2; ++column)
    for (int row = y1; row <= y2; ++row) cells.insert({column, row});
  return cells;
}

std::string Repeat(uint8_t character, int count) {
  return std::string(static_cast<size_t>(count), static_cast<char>(character));
}

std::string Edge(uint8_t left, uint8_t line, uint8_t right, int width) {
  return static_cast<char>(left) + Repeat(line, width - 2) + static_cast<char>(right);
}

// A screen full of markers, so that every cell an operation writes shows.
class FramedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshMachine();
    FillWithMarkers();
    WindowBack = 1;
    TitleFore = 15;
    adapter::TextColor(14);
  }

  static void FillWithMarkers() {
    for (platform::Cell& cell : platform::TheVga().cells) cell = {kMarker, kMarkerAttribute};
  }

  static CellSet WrittenCells() {
    CellSet cells;
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      for (int row = 1; row <= platform::kScreenRows; ++row)
        if (CharacterAt(column, row) != kMarker || AttributeAt(column, row) != kMarkerAttribute)
          cells.insert({column, row});
    return cells;
  }
};

struct FrameStyleCase {
  const char* name;
  uint8_t style;
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

const FrameStyleCase kFrameStyles[] = {
    {"double", 0, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {"single", 1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {"single, any non-zero style", 200, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
};

TEST_F(FramedWindowTest, FrameStandsOnTheRectangleAroundABlankedInside) {
  for (const FrameStyleCase& c : kFrameStyles) {
    SCOPED_TRACE(c.name);
    FillWithMarkers();
    FrameStyle = c.style;
    DrawFrame(7, 19, 74, 24);

    EXPECT_EQ(WrittenCells(), Rectangle(7, 19, 74, 24));
    EXPECT_EQ(CharacterAt(7, 19), c.top_left);
    EXPECT_EQ(CharacterAt(74, 19), c.top_right);
    EXPECT_EQ(CharacterAt(7, 24), c.bottom_left);
    EXPECT_EQ(CharacterAt(74, 24), c.bottom_right);
    EXPECT_EQ(ScreenBytes(8, 19, 66), Repeat(c.horizontal, 66));
    EXPECT_EQ(ScreenBytes(8, 24, 66), Repeat(c.horizontal, 66));
    for (int row = 20; row <= 23; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(CharacterAt(7, row), c.vertical);
      EXPECT_EQ(CharacterAt(74, row), c.vertical);
      EXPECT_EQ(ScreenBytes(8, row, 66), Repeat(' ', 66));
    }
    for (const auto& [column, row] : Rectangle(7, 19, 74, 24))
      ASSERT_EQ(AttributeAt(column, row), kFrameAttribute);
    EXPECT_EQ(adapter::TextAttr(), kFrameAttribute);
  }
}

struct ThinFrameCase {
  const char* name;
  uint8_t x1, y1, x2, y2;
  std::vector<std::string> rows;  // from y1 down, columns x1 to x2
};

TEST_F(FramedWindowTest, ThinFrameHasNoInsideToBlank) {
  const ThinFrameCase cases[] = {
      {"two columns: corners side by side", 10, 5, 11, 8, {"\xC9\xBB", "\xBA\xBA", "\xBA\xBA", "\xC8\xBC"}},
      {"two rows: no side lines", 10, 5, 14, 6, {"\xC9\xCD\xCD\xCD\xBB", "\xC8\xCD\xCD\xCD\xBC"}},
  };
  for (const ThinFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillWithMarkers();
    DrawFrame(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(WrittenCells(), Rectangle(c.x1, c.y1, c.x2, c.y2));
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(ScreenBytes(c.x1, c.y1 + static_cast<int>(i), c.x2 - c.x1 + 1), c.rows[i]) << "row " << i;
  }
}

struct TitleCase {
  const char* name;
  uint8_t style;
  uint8_t x1, x2;
  const char* title;
  int joint;          // column of the left joint; 0 when no title is set in
  const char* shown;  // the part of the title on the screen
};

TEST_F(FramedWindowTest, TitleIsCentredBetweenJointsInsideTheCorners) {
  const TitleCase cases[] = {
      {"ten characters", 0, 59, 80, "Font table", 62, "Font table"},
      {"single line joints", 1, 59, 80, "Font table", 62, "Font table"},
      {"odd length", 0, 59, 80, "Odd", 66, "Odd"},
      {"empty title keeps both joints", 0, 59, 80, "", 67, ""},
      {"too long: cut at its end", 0, 59, 80, "A title far too long", 60, "A title far too"},
      {"too long for a narrow frame", 0, 10, 16, "AB", 11, "A"},
      {"no room for the joints", 0, 10, 15, "A", 0, ""},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillWithMarkers();
    FrameStyle = c.style;
    FrameTitle.Assign(c.title);
    DrawTitledFrame(c.x1, 6, c.x2, 18);

    const bool double_line = c.style == 0;
    const int width = c.x2 - c.x1 + 1;
    std::string edge =
        Edge(double_line ? 0xC9 : 0xDA, double_line ? 0xCD : 0xC4, double_line ? 0xBB : 0xBF, width);
    std::string attributes = Repeat(kFrameAttribute, width);
    if (c.joint != 0) {
      const std::string shown = c.shown;
      const std::string title = static_cast<char>(double_line ? 0xB5 : 0xB4) + (" " + shown + " ") +
                                static_cast<char>(double_line ? 0xC6 : 0xC3);
      const size_t at = static_cast<size_t>(c.joint - c.x1);
      edge.replace(at, title.size(), title);
      attributes.replace(at + 2, shown.size(), Repeat(kTitleAttribute, static_cast<int>(shown.size())));
    }
    EXPECT_EQ(ScreenBytes(c.x1, 6, width), edge);
    std::string attributes_seen;
    for (int column = c.x1; column <= c.x2; ++column)
      attributes_seen += static_cast<char>(AttributeAt(column, 6));
    EXPECT_EQ(attributes_seen, attributes);
    EXPECT_EQ(WrittenCells(), Rectangle(c.x1, 6, c.x2, 18));
    EXPECT_EQ(adapter::TextAttr(), kFrameAttribute) << "the frame's colours come back after the title";
  }
}

TEST_F(FramedWindowTest, ClearBoxOneCellLargerBlanksExactlyATitledFrame) {
  FrameTitle.Assign("Font table");
  DrawTitledFrame(59, 6, 80, 18);
  const CellSet drawn = WrittenCells();

  FillWithMarkers();
  adapter::TextBackground(0);
  ClearBox(58, 5, 81, 19);

  EXPECT_EQ(drawn, Rectangle(59, 6, 80, 18));
  EXPECT_EQ(WrittenCells(), drawn);
  for (const auto& [column, row] : drawn) {
    ASSERT_EQ(CharacterAt(column, row), ' ');
    ASSERT_EQ(AttributeAt(column, row), kFrameAttribute);
  }
}

TEST_F(FramedWindowTest, ClearBoxWithoutInsideWritesNothingButSetsTheBackground) {
  const uint8_t rectangles[][4] = {{10, 5, 11, 9}, {10, 5, 20, 6}, {10, 5, 11, 6}};
  for (const auto& r : rectangles) {
    adapter::TextBackground(0);
    ClearBox(r[0], r[1], r[2], r[3]);
    EXPECT_TRUE(WrittenCells().empty());
    EXPECT_EQ(adapter::TextAttr(), kFrameAttribute);
  }
}

}  // namespace
}  // namespace toolkit
