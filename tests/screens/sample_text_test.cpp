#include "screens/sample_text.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/machine/vga.h"
#include "tests/support/machine.h"

namespace screens {
namespace {

using testing_support::AttributeAt;
using testing_support::ExitCodeOf;
using testing_support::FreshMachine;
using testing_support::ScreenBytes;

using Lines = std::array<std::string_view, 10>;

constexpr Lines kDefaultLines = {
    "Sample Text:",
    "THE QUICK BROWN FOX",
    "JUMPED OVER A LAZY",
    "DOG.",
    "the quick brown fox",
    "jumped over a lazy",
    "dog.",
    "                    ",
    "                    ",
    "                    ",
};
constexpr uint8_t kSampleAttribute = 0x6A;  // light green on brown

uint8_t BackgroundAt(int column, int row) { return (AttributeAt(column, row) >> 4) & 0x07; }

class SampleTextTest : public ::testing::Test {
 protected:
  void Start(const std::string& keys = "") {
    FreshMachine(keys);
    SetSampleTextDefaults();
  }

  static void ExpectLines(const Lines& expected) {
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(SampleText.lines[i].View(), expected[i]) << "line " << i + 1;
  }
};

TEST_F(SampleTextTest, DefaultsAreSevenLinesAndThreeBlankOnesInGreenOnBrown) {
  Start();
  ExpectLines(kDefaultLines);
  EXPECT_EQ(SampleText.fore, 10);
  EXPECT_EQ(SampleText.back, 6);
}

TEST_F(SampleTextTest, FirstFormWritesTheLinesWithoutFillingThemOut) {
  Start();
  const uint8_t before = AttributeAt(22, 4);
  ShowSampleText(SampleDrawing::kFirst);
  EXPECT_EQ(ScreenBytes(10, 4, 12), "Sample Text:");
  EXPECT_EQ(AttributeAt(10, 4), kSampleAttribute);
  EXPECT_EQ(AttributeAt(21, 4), kSampleAttribute);
  EXPECT_EQ(AttributeAt(22, 4), before);
  EXPECT_EQ(ScreenBytes(10, 10, 4), "dog.");
}

TEST_F(SampleTextTest, RedrawFormFillsTwentyColumnsOfTenRowsAndLeavesTheRestOfTheBoxBlue) {
  Start();
  SampleText.lines[2].Assign("");
  SampleText.lines[3].Assign("ABCDEFGHIJKLMNOPQRST");
  ShowSampleText(SampleDrawing::kRedraw);
  for (int row = 4; row <= 14; ++row) {
    for (int column = 10; column <= 30; ++column) {
      if (column <= 29 && row <= 13) {
        EXPECT_EQ(AttributeAt(column, row), kSampleAttribute) << column << "," << row;
      } else {
        EXPECT_EQ(BackgroundAt(column, row), 1) << column << "," << row;
        EXPECT_EQ(ScreenBytes(column, row, 1), " ") << column << "," << row;
      }
    }
  }
  EXPECT_EQ(ScreenBytes(10, 4, 20), "Sample Text:        ");
  EXPECT_EQ(ScreenBytes(10, 6, 20), std::string(20, ' '));
  EXPECT_EQ(ScreenBytes(10, 7, 20), "ABCDEFGHIJKLMNOPQRST");
  // Nothing outside the box is touched.
  EXPECT_NE(BackgroundAt(9, 4), 1);
  EXPECT_NE(BackgroundAt(31, 4), 1);
  EXPECT_NE(BackgroundAt(10, 15), 1);
}

struct EntryCase {
  const char* name;
  std::string keys;
  Lines lines;
};

const EntryCase kEntryCases[] = {
    {"EnterAtOnceEmptiesLineOneOnly",
     "<Enter>",
     {"", "THE QUICK BROWN FOX", "JUMPED OVER A LAZY", "DOG.", "the quick brown fox", "jumped over a lazy",
      "dog.", kDefaultLines[7], kDefaultLines[8], kDefaultLines[9]}},
    {"TenLinesEndTheEntryWithoutAnEmptyOne",
     "a<Enter>b<Enter>c<Enter>d<Enter>e<Enter>f<Enter>g<Enter>h<Enter>i<Enter>j<Enter>",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
    {"ThirtyCharactersKeepTheFirstTwenty",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234<Enter><Enter>",
     {"ABCDEFGHIJKLMNOPQRST", "", "JUMPED OVER A LAZY", "DOG.", "the quick brown fox", "jumped over a lazy",
      "dog.", kDefaultLines[7], kDefaultLines[8], kDefaultLines[9]}},
    {"EscClearsOnlyTheCurrentLine",
     "first<Enter>junk<Esc>second<Enter><Enter>",
     {"first", "second", "", "DOG.", "the quick brown fox", "jumped over a lazy", "dog.", kDefaultLines[7],
      kDefaultLines[8], kDefaultLines[9]}},
    {"EscOnAnEmptyLineDoesNotEndTheEntry",
     "<Esc>x<Enter><Enter>",
     {"x", "", "JUMPED OVER A LAZY", "DOG.", "the quick brown fox", "jumped over a lazy", "dog.",
      kDefaultLines[7], kDefaultLines[8], kDefaultLines[9]}},
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class SampleEntryTest : public SampleTextTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SampleEntryTest, StoresTheTypedLinesAndReturns) {
  Start(GetParam().keys);
  EXPECT_EQ(ExitCodeOf(EditSampleText), -1) << "the entry read past its last line";
  ExpectLines(GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SampleTextTest, EntryEchoesEachLineOnItsRowInTheSampleColours) {
  Start("ab<Enter>cd<Enter><Enter>");
  EditSampleText();
  EXPECT_EQ(ScreenBytes(10, 4, 2), "ab");
  EXPECT_EQ(ScreenBytes(10, 5, 2), "cd");
  EXPECT_EQ(AttributeAt(10, 5), kSampleAttribute);
  EXPECT_EQ(ScreenBytes(28, 25, 27), "Empty line - end of edition");
}

TEST_F(SampleTextTest, EntryShowsTheCursorOnTheLowTwoScanLinesInsideTheBox) {
  Start("ab");
  adapter::HideCursor();                       // as the table screen leaves it
  EXPECT_EQ(ExitCodeOf(EditSampleText), 255);  // stopped while the line is being typed
  EXPECT_EQ(platform::TheVga().cursor_start, 6);
  EXPECT_EQ(platform::TheVga().cursor_end, 7);
  EXPECT_EQ(platform::TheVga().cursor_column, 11);  // after "ab" from column 10
  EXPECT_EQ(platform::TheVga().cursor_row, 3);
}

TEST_F(SampleTextTest, EntryEndsWithTheCursorHiddenAndWholeScreenOutputInColourTen) {
  Start("<Enter>");
  EditSampleText();
  EXPECT_FALSE(platform::TheVga().CursorVisible());
  EXPECT_EQ(adapter::TextAttr() & 0x0F, 10);
  adapter::GoToXY(40, 20);
  adapter::WriteChar('Z');
  EXPECT_EQ(ScreenBytes(40, 20, 1), "Z");
}

}  // namespace
}  // namespace screens
