#include "toolkit/menu.h"

#include <algorithm>
#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/machine/keyboard.h"
#include "toolkit/framed_windows.h"
#include "toolkit/strings.h"
#include "toolkit/toolkit_settings.h"

namespace toolkit {
namespace {

namespace ascii = platform::ascii;
namespace key = platform::key;

// The menu's frame is always double-lined; its separators are a single line
// whose ends join the double sides.
constexpr FramePieces kFrame = kDoubleLine;
constexpr uint8_t kSeparatorLeft = 0xC7, kSeparatorLine = kSingleLine.horizontal, kSeparatorRight = 0xB6;

struct Frame {
  int x1, y1, x2, y2;
  int InsideWidth() const { return x2 - x1 - 1; }
};

// The consecutive items on show, first to last.
struct ItemWindow {
  int top, bottom;
};

std::string_view ItemText(int number) { return MenuItems[static_cast<size_t>(number)].View(); }
bool IsSeparator(std::string_view item) { return item.starts_with("--"); }
bool IsDisabled(std::string_view item) { return item.starts_with('-') && !IsSeparator(item); }

// Separators and disabled items are passed over by the highlight; a number
// outside the list never is.
bool IsSkipped(int number, int count) {
  return number >= 1 && number <= count && ItemText(number).starts_with('-');
}

void UseColours(uint8_t fore, uint8_t back) { adapter::SetColours(fore, back, 0); }
void UseFrameColours() { UseColours(FrameFore, WindowBack); }

void WriteEdge(const Frame& frame, int row, uint8_t left, uint8_t line, uint8_t right) {
  DrawHorizontalEdge(frame.x1, frame.x2, row, left, line, right);
}

void UseItemColours(std::string_view item, bool highlighted) {
  if (IsDisabled(item)) {
    UseColours(highlighted ? DisabledSelectFore : DisabledFore, WindowBack);
  } else if (highlighted) {
    UseColours(SelectFore, SelectBack);
  } else {
    UseColours(ItemFore, WindowBack);
  }
}

// An item longer than the inside is cut to the inside width, so that it never
// runs over the frame; a shorter one is padded with blanks to fill it.
void WriteItemRow(const Frame& frame, int row, std::string_view item, bool highlighted) {
  adapter::GoToXY(frame.x1, row);
  adapter::WriteChar(kFrame.vertical);
  UseItemColours(item, highlighted);
  const std::string_view shown = item.substr(0, static_cast<size_t>(frame.InsideWidth()));
  adapter::WriteText(shown);
  adapter::WriteText(
      Spaces(static_cast<uint8_t>(frame.InsideWidth() - static_cast<int>(shown.size()))).View());
  UseFrameColours();
  adapter::WriteChar(kFrame.vertical);
}

// Draws the frame and the items on show over whatever is on the screen; the
// rows under the last item drawn keep what they held.
void DrawMenu(const Frame& frame, const ItemWindow& window, int selected) {
  UseFrameColours();
  WriteEdge(frame, frame.y1, kFrame.top_left, kFrame.horizontal, kFrame.top_right);
  int row = frame.y1 + 1;
  for (int number = window.top; number <= window.bottom; ++number, ++row) {
    const std::string_view item = ItemText(number);
    if (item == "@") break;
    if (IsSeparator(item)) {
      WriteEdge(frame, row, kSeparatorLeft, kSeparatorLine, kSeparatorRight);
    } else {
      WriteItemRow(frame, row, item, number == selected);
    }
  }
  WriteEdge(frame, frame.y2, kFrame.bottom_left, kFrame.horizontal, kFrame.bottom_right);
}

// Moves the window by step when the highlight has left it. A step of two
// that would carry the window before the first item or past the last one is
// shortened so that the window stays within the list at its own size.
void FollowHighlight(ItemWindow& window, int selected, int step, int count) {
  int shift = 0;
  if (selected > window.bottom) {
    shift = std::min(step, count - window.bottom);
  } else if (selected < window.top) {
    shift = -std::min(step, window.top - 1);
  }
  window.top += shift;
  window.bottom += shift;
}

}  // namespace

void GetKey(uint8_t& character, bool& extended) {
  character = adapter::ReadKey();
  extended = character == 0;
  if (extended) character = adapter::ReadKey();
}

int16_t ChooseFromMenu(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, int count) {
  adapter::HideCursor();
  const Frame frame{x1, y1, x2, y2};
  const int items = std::clamp(count, 1, kMenuCapacity);
  ItemWindow window{1, std::min(y2 - y1 - 1, items)};
  int selected = 1;
  while (true) {
    DrawMenu(frame, window, selected);
    uint8_t character = 0;
    bool extended = false;
    GetKey(character, extended);
    int step = 1;
    if (extended) {
      if (character == key::kF1) return kMenuHelp;
      const int direction = character == key::kDown ? 1 : character == key::kUp ? -1 : 0;
      if (direction != 0) {
        selected += direction;
        if (IsSkipped(selected, items)) {
          step = 2;
          selected += direction;
        }
      }
    }
    // Esc and Enter are known by the character alone, extended or not.
    if (character == ascii::kEsc) return kMenuEscape;
    if (character == ascii::kEnter) return static_cast<int16_t>(selected);
    selected = std::clamp(selected, 1, items);
    FollowHighlight(window, selected, step, items);
  }
}

}  // namespace toolkit
