#include "adapter/cursor_colours.h"

#include <gtest/gtest.h>

#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "tests/support/machine.h"

namespace adapter {
namespace {

using testing_support::AttributeAt;
using testing_support::FreshMachine;

class CursorColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    Window(1, 1, 80, 25);
  }
};

struct ColoursCase {
  uint8_t fore, back, border;
  uint8_t attribute, border_after;
};

TEST_F(CursorColoursTest, SetColoursGivesTheAttributeAndTheBorder) {
  const ColoursCase cases[] = {
      {142, 4, 0, 0xCE, 0},  {14, 4, 4, 0x4E, 4},    {7, 0, 0, 0x07, 0},
      {15, 1, 0, 0x1F, 0},   {9, 12, 0, 0x49, 0},    {31, 9, 0, 0x9F, 0},
      {16, 0, 15, 0x80, 15}, {255, 255, 2, 0xFF, 2}, {0, 7, 1, 0x70, 1},
  };
  for (const ColoursCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.fore} << ", " << int{c.back} << ", " << int{c.border});
    // Start from a state that every case changes.
    SetTextAttr(0x3A);
    platform::BiosSetBorder(9);
    SetColours(c.fore, c.back, c.border);
    EXPECT_EQ(TextAttr(), c.attribute);
    EXPECT_EQ(platform::TheVga().border, c.border_after);
    GoToXY(1, 1);
    WriteChar('c');
    EXPECT_EQ(AttributeAt(1, 1), c.attribute);
  }
}

struct CursorCase {
  const char* calls;
  void (*run)();
  bool visible;
  uint8_t start, end;  // scan lines, when visible
};

TEST_F(CursorColoursTest, CursorShapeAndHiding) {
  const CursorCase cases[] = {
      {"SetCursorShape(7, 8)", [] { SetCursorShape(7, 8); }, true, 6, 7},
      {"SetCursorShape(6, 7)", [] { SetCursorShape(6, 7); }, true, 5, 6},
      {"SetCursorShape(1, 7)", [] { SetCursorShape(1, 7); }, true, 0, 6},
      {"SetCursorShape(1, 1)", [] { SetCursorShape(1, 1); }, true, 0, 0},
      {"HideCursor", [] { HideCursor(); }, false, 0, 0},
      {"SetCursorShape(1, 7), HideCursor",
       [] {
         SetCursorShape(1, 7);
         HideCursor();
       },
       false, 0, 0},
      {"HideCursor, SetCursorShape(7, 8)",
       [] {
         HideCursor();
         SetCursorShape(7, 8);
       },
       true, 6, 7},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.calls);
    FreshMachine();
    c.run();
    const platform::Vga& vga = platform::TheVga();
    EXPECT_EQ(vga.CursorVisible(), c.visible);
    if (c.visible) {
      EXPECT_EQ(vga.cursor_start, c.start);
      EXPECT_EQ(vga.cursor_end, c.end);
    }
  }
}

TEST_F(CursorColoursTest, TheMouseCursorIsHiddenAfterAResetAndTakesTheProgramsMasks) {
  MouseReset();
  EXPECT_TRUE(platform::MouseDriver().cursor_hidden);
  platform::MouseDriverSetTextCursor(0, 0);
  MouseSetTextCursor();
  // The character kept, the colours turned.
  EXPECT_EQ(platform::MouseDriver().screen_mask, 0xFFFF);
  EXPECT_EQ(platform::MouseDriver().cursor_mask, 0x7700);
}

}  // namespace
}  // namespace adapter
