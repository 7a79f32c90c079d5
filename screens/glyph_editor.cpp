#include "screens/glyph_editor.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "adapter/char_generator.h"
#include "adapter/cursor_colours.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "platform/machine/keyboard.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "toolkit/menu.h"

namespace screens {
namespace {

namespace key = platform::key;
namespace ascii = platform::ascii;
namespace colour = adapter::colour;
using Grid = std::array<uint8_t, 128>;

constexpr std::string_view kEditorKeys =
    "Spc,-,+,:on/off,ENTER-Keep char,ESC-Cancel,Del,Ins-Clear,TAB -Inv";
static_assert(kEditorKeys.size() == 65);

constexpr uint8_t kGridGlyph = 176;  // light shade

// Pixel column 1 to 8 and scan-line row 1 to 16.
struct Cursor {
  int16_t column = 1;
  int16_t row = 1;
  size_t Cell() const { return static_cast<size_t>((column - 1) + 8 * (row - 1)); }
};

void DrawEditGrid(const Grid& grid, const Cursor& cursor) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 7; x >= 0; --x) {
      const size_t cell = static_cast<size_t>(x + 8 * y);
      adapter::GoToXY(40 + 2 * x, 3 + y);
      const bool at_cursor = cell == cursor.Cell();
      adapter::TextColor(at_cursor ? colour::kLightGreen : colour::kWhite);
      adapter::TextBackground(at_cursor ? colour::kRed : colour::kBlue);
      const uint8_t shown = grid[cell] != 0 ? kGridGlyph : ' ';
      adapter::WriteChar(shown);
      adapter::WriteChar(shown);
    }
  }
}

void MoveCursor(uint8_t code, Cursor& cursor) {
  switch (code) {
    case key::kDown: ++cursor.row; break;
    case key::kUp: --cursor.row; break;
    case key::kRight: ++cursor.column; break;
    case key::kLeft: --cursor.column; break;
    default: break;
  }
  if (cursor.column == 9) cursor.column = 1;
  if (cursor.column == 0) cursor.column = 8;
  if (cursor.row == 17) cursor.row = 1;
  if (cursor.row == 0) cursor.row = 16;
}

// Every key other than the four arrows; true when the editor is done.
bool ApplyEditKey(uint8_t code, Grid& grid, Cursor& cursor) {
  switch (code) {
    case ascii::kEnter:
      GlyphGrid = grid;
      return true;
    case ascii::kEsc:
      return true;
    case key::kDel: grid.fill(0); break;
    case key::kIns: grid.fill(1); break;
    case ascii::kTab:
      for (uint8_t& cell : grid) cell = cell == 0 ? 1 : 0;
      break;
    case key::kHome: cursor.column = 1; break;
    case key::kEnd: cursor.column = 8; break;
    case key::kPgUp: cursor.row = 1; break;
    case key::kPgDn: cursor.row = 16; break;
    case ' ': grid[cursor.Cell()] = grid[cursor.Cell()] == 0 ? 1 : 0; break;
    case '+': grid[cursor.Cell()] = 1; break;
    case '-': grid[cursor.Cell()] = 0; break;
    default: break;
  }
  return false;
}

// Byte y of the glyph has bit 7 - x set exactly when cell x + 8 * y is on.
void StoreGlyphGrid() {
  uint8_t* glyph = FontImage.Glyph(CurrentGlyph);
  for (int y = 0; y < 16; ++y) {
    uint8_t line = 0;
    for (int x = 0; x < 8; ++x) {
      if (GlyphGrid[static_cast<size_t>(x + 8 * y)] != 0) line = static_cast<uint8_t>(line | (0x80 >> x));
    }
    glyph[y] = line;
  }
}

uint8_t ReadEditKey() {
  uint8_t code = 0;
  bool extended = false;
  toolkit::GetKey(code, extended);
  return code;
}

}  // namespace

void EditGlyph() {
  Grid grid = GlyphGrid;
  ShowGlyphView();
  Cursor cursor;
  StatusText = kEditorKeys;
  ShowStatusLine();
  adapter::HideCursor();
  uint8_t code = 0;
  bool done = false;
  while (!done) {
    DrawEditGrid(grid, cursor);
    DrawGridRuler(static_cast<uint8_t>(cursor.row), static_cast<uint8_t>(cursor.column));
    code = ReadEditKey();
    MoveCursor(code, cursor);
    done = ApplyEditKey(code, grid, cursor);
  }
  if (code == ascii::kEsc) return;
  StoreGlyphGrid();
  // The adapter is never sent glyph 0; it shows the new one after the next
  // whole-font load from the saved file.
  if (CurrentGlyph != 0) adapter::LoadAdapterGlyph(FontImage.bits, FontImage.height, CurrentGlyph);
  adapter::MouseSetTextCursor();
}

}  // namespace screens
