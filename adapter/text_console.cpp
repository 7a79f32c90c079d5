#include "adapter/text_console.h"

#include <algorithm>
#include <cstdio>

#include "platform/display/display.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"

namespace adapter {
namespace {

namespace ascii = platform::ascii;

// The output window, 0-based and inclusive.
struct Rect {
  int left = 0, top = 0, right = platform::kScreenColumns - 1, bottom = platform::kScreenRows - 1;
};

Rect window;
uint8_t attribute = 0x07;
uint8_t start_attribute = 0x07;
uint8_t pending_scan = 0;  // the code of an extended key, given by the next ReadKey

platform::Vga& Screen() { return platform::TheVga(); }
int CursorColumn() { return Screen().cursor_column; }
int CursorRow() { return Screen().cursor_row; }
void PlaceCursor(int column, int row) { platform::BiosSetCursorPosition(column, row); }

void ScrollWindowUp() {
  platform::Vga& vga = Screen();
  for (int row = window.top; row < window.bottom; ++row)
    for (int column = window.left; column <= window.right; ++column)
      vga.At(column, row) = vga.At(column, row + 1);
  for (int column = window.left; column <= window.right; ++column)
    vga.At(column, window.bottom) = platform::Cell{' ', attribute};
}

// One row down, scrolling the window up from its bottom row.
void LineFeed() {
  platform::LineModeRowFinished(CursorRow());
  if (CursorRow() < window.bottom) {
    PlaceCursor(CursorColumn(), CursorRow() + 1);
  } else {
    ScrollWindowUp();
  }
}

void PutGlyph(uint8_t character, bool second_half = false) {
  Screen().At(CursorColumn(), CursorRow()) = platform::Cell{character, attribute, second_half};
  platform::LineModeRowWritten(CursorRow(), CursorColumn());
  if (CursorColumn() < window.right) {
    PlaceCursor(CursorColumn() + 1, CursorRow());
  } else {
    PlaceCursor(window.left, CursorRow());
    LineFeed();
  }
}

}  // namespace

void ConsoleStart() {
  window = Rect{};
  const platform::Vga& vga = Screen();
  // The attribute found on the screen: the one under the cursor.
  start_attribute = vga.At(vga.cursor_column, vga.cursor_row).attribute;
  attribute = start_attribute;
  pending_scan = 0;
}

void GoToXY(int column, int row) {
  platform::RequireFullScreen();
  const int x = window.left + column - 1;
  const int y = window.top + row - 1;
  if (x < window.left || x > window.right || y < window.top || y > window.bottom) return;
  PlaceCursor(x, y);
}

int WhereX() { return CursorColumn() - window.left + 1; }
int WhereY() { return CursorRow() - window.top + 1; }

void Window(int x1, int y1, int x2, int y2) {
  platform::RequireFullScreen();
  if (x1 < 1 || y1 < 1 || x2 > platform::kScreenColumns || y2 > platform::kScreenRows || x1 > x2 || y1 > y2)
    return;
  window = Rect{x1 - 1, y1 - 1, x2 - 1, y2 - 1};
  PlaceCursor(window.left, window.top);
}

void ClrScr() {
  platform::RequireFullScreen();
  platform::Vga& vga = Screen();
  for (int row = window.top; row <= window.bottom; ++row)
    for (int column = window.left; column <= window.right; ++column)
      vga.At(column, row) = platform::Cell{' ', attribute};
  PlaceCursor(window.left, window.top);
}

void ClrEol() {
  for (int column = CursorColumn(); column <= window.right; ++column)
    Screen().At(column, CursorRow()) = platform::Cell{' ', attribute};
}

void ReleaseWindow() { window = Rect{}; }

void TextColor(int colour) {
  const int fore = colour >= 16 ? (colour & 0x0F) | 0x80 : colour & 0x0F;
  attribute = static_cast<uint8_t>((attribute & 0x70) | fore);
}

void TextBackground(int colour) {
  attribute = static_cast<uint8_t>((attribute & 0x8F) | ((colour & 0x07) << 4));
}

uint8_t TextAttr() { return attribute; }
void SetTextAttr(uint8_t value) { attribute = value; }

void WriteChar(uint8_t character) {
  switch (character) {
    case ascii::kBell: platform::SpeakerBell(); break;
    case ascii::kBackspace:
      if (CursorColumn() > window.left) PlaceCursor(CursorColumn() - 1, CursorRow());
      break;
    case ascii::kLineFeed: LineFeed(); break;
    case ascii::kEnter: PlaceCursor(window.left, CursorRow()); break;
    default: PutGlyph(character);
  }
}

void WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteGlyphs(std::string_view text) {
  for (char c : text) PutGlyph(static_cast<uint8_t>(c));
}

void WriteGlyphCell(int code) {
  PutGlyph(static_cast<uint8_t>(code % platform::kGlyphCount), code >= platform::kGlyphCount);
}

void WriteNumber(long value, int width) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%ld", value);
  for (int pad = length; pad < width; ++pad) WriteChar(' ');
  WriteText(std::string_view(digits, static_cast<size_t>(length)));
}

void WriteLine() {
  WriteChar(ascii::kEnter);
  WriteChar(ascii::kLineFeed);
}

uint8_t ReadKey() {
  if (pending_scan != 0) {
    const uint8_t code = pending_scan;
    pending_scan = 0;
    return code;
  }
  platform::PresentScreen();
  const platform::KeyPress key = platform::ReadKeyboard();
  if (key.ascii == 0) pending_scan = key.scan;
  return key.ascii;
}

namespace {

// Steps the cursor back over one echoed character, to the end of the row
// above when it stands at the window's left edge, and blanks it.
void EraseEchoed() {
  if (CursorColumn() > window.left) {
    PlaceCursor(CursorColumn() - 1, CursorRow());
  } else if (CursorRow() > window.top) {
    PlaceCursor(window.right, CursorRow() - 1);
  }
  Screen().At(CursorColumn(), CursorRow()) = platform::Cell{' ', attribute};
}

}  // namespace

platform::ShortString<126> ReadLine() {
  platform::ShortString<126> line;
  while (true) {
    const uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // an extended key is not taken
    } else if (key == ascii::kEnter) {
      return line;
    } else if (key == ascii::kBackspace) {
      if (!line.Empty()) {
        EraseEchoed();
        line.length = static_cast<uint8_t>(line.Length() - 1);
      }
    } else if (key == ascii::kEsc) {
      for (int i = line.Length(); i > 0; --i) EraseEchoed();
      line.length = 0;
    } else if (key >= 32 && line.Length() < line.kCapacity) {
      line.Append(static_cast<char>(key));
      WriteChar(key);
    }
  }
}

void Sound(int hertz) { platform::SpeakerTone(hertz); }
void NoSound() { platform::SpeakerOff(); }
void Delay(int milliseconds) { platform::Delay(milliseconds); }

void TextMode3() {
  platform::BiosSetMode3();
  window = Rect{};
  attribute = start_attribute;
}

}  // namespace adapter
