#include "screens/glyph_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "adapter/char_generator.h"
#include "adapter/cursor_colours.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "platform/machine/keyboard.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/font_history.h"
#include "screens/glyph_cells.h"
#include "screens/glyph_clipboard.h"
#include "screens/glyph_transforms.h"
#include "screens/help_screen.h"
#include "toolkit/menu.h"

namespace screens {
namespace {

namespace key = platform::key;
namespace ascii = platform::ascii;
namespace colour = adapter::colour;

constexpr std::string_view kEditorKeys = "Spc,-,+,:on/off,ENTER-Keep char,ESC-Cancel,Del,Ins-Clear,TAB -Inv";
static_assert(kEditorKeys.size() == 65);

constexpr uint8_t kGridGlyph = 176;  // light shade

// Pixel column 1 to 8 and scan line 1 to the font's height, as the ruler
// numbers them.
struct Cursor {
  int16_t column = 1;
  int16_t row = 1;
  size_t Cell() const { return CellIndex(column - 1, row - 1); }
};

int Height() { return FontImage.height; }

// The cells of the font's scan lines; the lines past them stay 0.
uint8_t* LinesEnd(GlyphCells& grid) { return grid.data() + CellIndex(0, Height()); }

void WriteCell(uint8_t shown) {
  adapter::WriteChar(shown);
  adapter::WriteChar(shown);
}

// On a row of two scan lines the cursor's cell shows both: the cursor's line
// as the cell's background, red while off and green while on, and the other
// line as the half block of its own half, white while on and blue while off.
void WriteSplitCursorCell(const GlyphCells& grid, const Cursor& cursor) {
  const int line = cursor.row - 1;
  const bool cursor_on_upper = line % 2 == 0;
  const int other = cursor_on_upper ? line + 1 : line - 1;
  const bool other_on = grid[CellIndex(cursor.column - 1, other)] != 0;
  adapter::TextColor(other_on ? colour::kWhite : colour::kBlue);
  adapter::TextBackground(grid[cursor.Cell()] != 0 ? colour::kGreen : colour::kRed);
  WriteCell(cursor_on_upper ? kLowerHalf : kUpperHalf);
}

void DrawEditGrid(const GlyphCells& grid, const Cursor& cursor) {
  const int cursor_row = RowOfLine(cursor.row - 1, Height());
  for (int row = 0; row < kGridRows; ++row) {
    for (int x = 7; x >= 0; --x) {
      adapter::GoToXY(40 + 2 * x, 3 + row);
      const bool at_cursor = row == cursor_row && x == cursor.column - 1;
      if (at_cursor && LinesPerRow(Height()) == 2) {
        WriteSplitCursorCell(grid, cursor);
        continue;
      }
      adapter::TextColor(at_cursor ? colour::kLightGreen : colour::kWhite);
      adapter::TextBackground(at_cursor ? colour::kRed : colour::kBlue);
      WriteCell(ShownGlyph(grid, x, row, Height(), kGridGlyph));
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
  if (cursor.row == Height() + 1) cursor.row = 1;
  if (cursor.row == 0) cursor.row = static_cast<int16_t>(Height());
}

// Every key other than the four arrows; true when the editor is done.
bool ApplyEditKey(uint8_t code, GlyphCells& grid, Cursor& cursor) {
  switch (code) {
    case ascii::kEnter: GlyphGrid = grid; return true;
    case ascii::kEsc: return true;
    case key::kDel: std::fill(grid.data(), LinesEnd(grid), uint8_t{0}); break;
    case key::kIns: std::fill(grid.data(), LinesEnd(grid), uint8_t{1}); break;
    case ascii::kTab:
      std::for_each(grid.data(), LinesEnd(grid), [](uint8_t& cell) { cell = cell == 0 ? 1 : 0; });
      break;
    case key::kHome: cursor.column = 1; break;
    case key::kEnd: cursor.column = 8; break;
    case key::kPgUp: cursor.row = 1; break;
    case key::kPgDn: cursor.row = static_cast<int16_t>(Height()); break;
    case ' ': grid[cursor.Cell()] = grid[cursor.Cell()] == 0 ? 1 : 0; break;
    case '+': grid[cursor.Cell()] = 1; break;
    case '-': grid[cursor.Cell()] = 0; break;
    default: break;
  }
  return false;
}

// The grid's lines, kept for its own undo and redo.
using GridLines = std::array<uint8_t, kGridLines>;

// The font's lines of the grid, by the packing rule.
GridLines LinesOf(const GlyphCells& grid) {
  GridLines lines{};
  PackGlyph(grid, Height(), lines.data());
  return lines;
}

// C: the grid's lines into the clipboard, as one glyph of the font's height.
void CopyGrid(const GlyphCells& grid) {
  const GridLines lines = LinesOf(grid);
  CopyGlyphBits(Height(), {lines.begin(), lines.begin() + Height()});
}

void PasteIntoGrid(GlyphCells& grid) {
  if (Clipboard().Count() == 0) return;
  GridLines lines{};
  FitClipboardGlyph(0, Height(), lines.data());
  grid = UnpackGlyph(lines.data(), Height());
}

// The keys that change the grid as a whole: the transforms and V, which puts
// the clipboard's first glyph in it (fitted to the font's height).
void ApplyGridKey(uint8_t code, GlyphCells& grid) {
  switch (code) {
    case '8': ShiftUp(grid, Height()); break;
    case '2': ShiftDown(grid, Height()); break;
    case '4': ShiftLeft(grid, Height()); break;
    case '6': ShiftRight(grid, Height()); break;
    case 'F':
    case 'f': FlipLeftRight(grid, Height()); break;
    case 'E':
    case 'e': FlipUpsideDown(grid, Height()); break;
    case 'B':
    case 'b': Embolden(grid, Height()); break;
    case 'V':
    case 'v': PasteIntoGrid(grid); break;
    default: break;
  }
}

// The grid's changes since the editor opened, undone (U) and redone (Y) in
// turn. Each step keeps the grid's lines as they were on its other side; a
// change made after an undo forgets the steps undone. Past kGridSteps the
// oldest steps are forgotten first.
class GridHistory {
 public:
  static constexpr size_t kGridSteps = 4096;

  // A key took the grid from before to after; a key that changed nothing is
  // no step.
  void Note(const GlyphCells& before, const GlyphCells& after) {
    if (before == after) return;
    undone_.clear();
    done_.push_back(LinesOf(before));
    if (done_.size() > kGridSteps) done_.pop_front();
  }

  void Undo(GlyphCells& grid) { Take(done_, undone_, grid); }
  void Redo(GlyphCells& grid) { Take(undone_, done_, grid); }

 private:
  static void Take(std::deque<GridLines>& from, std::deque<GridLines>& to, GlyphCells& grid) {
    if (from.empty()) return;
    to.push_back(LinesOf(grid));
    grid = UnpackGlyph(from.back().data(), Height());
    from.pop_back();
  }

  std::deque<GridLines> done_;
  std::deque<GridLines> undone_;
};

// U and Y step through the grid's history; C copies the grid. None of them
// is a step of its own.
void ApplyHistoryKey(uint8_t code, GlyphCells& grid, GridHistory& history) {
  switch (code) {
    case 'U':
    case 'u': history.Undo(grid); break;
    case 'Y':
    case 'y': history.Redo(grid); break;
    case 'C':
    case 'c': CopyGrid(grid); break;
    default: break;
  }
}

// The font's lines of the glyph from GlyphGrid, by the packing rule, as one
// step of the font's history.
void StoreGlyphGrid() {
  BeginFontStep();
  TouchGlyph(CurrentGlyph);
  PackGlyph(GlyphGrid, Height(), FontImage.Glyph(CurrentGlyph));
  EndFontStep();
}

uint8_t ReadEditKey() {
  uint8_t code = 0;
  bool extended = false;
  toolkit::GetKey(code, extended);
  return code;
}

}  // namespace

void EditGlyph() {
  GlyphCells grid = GlyphGrid;
  ShowGlyphView();
  Cursor cursor;
  GridHistory history;
  StatusText = kEditorKeys;
  ShowStatusLine();
  adapter::HideCursor();
  uint8_t code = 0;
  bool done = false;
  while (!done) {
    DrawEditGrid(grid, cursor);
    DrawGridRuler(static_cast<uint8_t>(cursor.row), static_cast<uint8_t>(cursor.column));
    code = ReadEditKey();
    if (code == key::kF1) ShowHelpScreen(HelpScreen::kGlyphEditor);
    MoveCursor(code, cursor);
    const GlyphCells before = grid;
    done = ApplyEditKey(code, grid, cursor);
    ApplyGridKey(code, grid);
    history.Note(before, grid);
    ApplyHistoryKey(code, grid, history);
  }
  if (code == ascii::kEsc) return;
  StoreGlyphGrid();
  // The adapter is never sent glyph 0; it shows the new one after the next
  // whole-font load from the saved file.
  if (CurrentGlyph != 0) adapter::LoadAdapterGlyph(FontImage.bits, FontImage.height, CurrentGlyph);
  adapter::MouseSetTextCursor();
}

}  // namespace screens
