#include "platform/display/renderer.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

constexpr std::array<uint32_t, 16> kPalette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// For each byte of a glyph row, its eight dots (bit 7 leftmost) as masks of
// all ones or all zeros, so a dot's colour is a select without a branch.
using DotMasks = std::array<uint32_t, 8>;
constexpr std::array<DotMasks, 256> kDotMasks = [] {
  std::array<DotMasks, 256> masks{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    for (std::size_t dot = 0; dot < 8; ++dot) {
      masks[bits][dot] = (bits >> (7 - dot)) & 1 ? 0xFFFFFFFFu : 0u;
    }
  }
  return masks;
}();

// The line-graphics characters continue their eighth dot into the ninth, so
// frames and blocks join without gaps.
constexpr bool IsLineGraphic(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

struct CellLook {
  const uint8_t* glyph;  // the character's rows in the character generator
  uint32_t foreground;
  uint32_t background;
  bool line_graphic;
};

CellLook LookOf(const Vga& vga, const Cell& cell, bool blink_on) {
  const uint32_t background = kPalette[(cell.attribute >> 4) & 0x07];
  const bool hidden = (cell.attribute & 0x80) != 0 && !blink_on;
  return {vga.Glyph(cell.Code()), hidden ? background : kPalette[cell.attribute & 0x0F], background,
          IsLineGraphic(cell.character)};
}

void DrawCellLine(const CellLook& look, int scan_line, uint32_t* out) {
  const uint8_t bits = look.glyph[scan_line];
  const DotMasks& masks = kDotMasks[bits];
  const uint32_t difference = look.foreground ^ look.background;
  for (std::size_t dot = 0; dot < 8; ++dot) out[dot] = look.background ^ (difference & masks[dot]);
  out[8] = look.line_graphic && (bits & 1) ? look.foreground : look.background;
}

void DrawTextRow(const Vga& vga, int row, bool blink_on, uint32_t* pixels) {
  std::array<CellLook, kScreenColumns> looks;
  for (int column = 0; column < kScreenColumns; ++column) {
    looks[static_cast<std::size_t>(column)] = LookOf(vga, vga.At(column, row), blink_on);
  }
  const int repeat = ScanLineRepeat(vga);
  const int cell_height = CellHeight(vga);
  for (int scan_line = 0; scan_line < vga.glyph_height; ++scan_line) {
    uint32_t* first = pixels + static_cast<std::size_t>(row * cell_height + scan_line * repeat) * kFrameWidth;
    uint32_t* out = first;
    for (const CellLook& look : looks) {
      DrawCellLine(look, scan_line, out);
      out += kCellWidth;
    }
    for (int copy = 1; copy < repeat; ++copy) std::copy_n(first, kFrameWidth, first + copy * kFrameWidth);
  }
}

// The cursor covers all nine dots of its scan lines in the cell's text colour.
void DrawCursor(const Vga& vga, uint32_t* pixels) {
  if (vga.cursor_column >= kScreenColumns || vga.cursor_row >= kScreenRows) return;
  const Cell& cell = vga.At(vga.cursor_column, vga.cursor_row);
  const uint32_t colour = kPalette[cell.attribute & 0x0F];
  const int repeat = ScanLineRepeat(vga);
  const int first = (vga.cursor_start & 0x1F) * repeat;
  const int last = std::min(((vga.cursor_end & 0x1F) + 1) * repeat, CellHeight(vga)) - 1;
  for (int line = first; line <= last; ++line) {
    uint32_t* out = pixels + static_cast<std::size_t>(vga.cursor_row * CellHeight(vga) + line) * kFrameWidth +
                    static_cast<std::size_t>(vga.cursor_column * kCellWidth);
    std::fill(out, out + kCellWidth, colour);
  }
}

}  // namespace

int ScanLineRepeat(const Vga& vga) { return vga.glyph_height == 8 ? 2 : 1; }

int CellHeight(const Vga& vga) { return vga.glyph_height * ScanLineRepeat(vga); }

int FrameHeight(const Vga& vga) { return kScreenRows * CellHeight(vga); }

uint32_t VgaPaletteColour(int index) { return kPalette[static_cast<std::size_t>(index & 0x0F)]; }

void RenderScreen(const Vga& vga, uint32_t* pixels, bool blink_on, bool cursor_on) {
  RenderRows(vga, pixels, 0, kScreenRows - 1, blink_on, cursor_on);
}

void RenderRows(const Vga& vga, uint32_t* pixels, int first_row, int last_row, bool blink_on,
                bool cursor_on) {
  for (int row = first_row; row <= last_row; ++row) DrawTextRow(vga, row, blink_on, pixels);
  const bool cursor_row_drawn = vga.cursor_row >= first_row && vga.cursor_row <= last_row;
  if (cursor_on && vga.CursorVisible() && cursor_row_drawn) DrawCursor(vga, pixels);
}

}  // namespace platform
