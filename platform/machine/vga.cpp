#include "platform/machine/vga.h"

#include <algorithm>

namespace platform {

extern const std::array<uint8_t, kFontBytes> kRomFontData;

namespace {
// The cursor a VGA BIOS sets for mode 3 in 16-line cells.
constexpr uint8_t kModeCursorStart = 13;
constexpr uint8_t kModeCursorEnd = 14;

FontChangeHook font_change_hook = nullptr;

void FontChanged() {
  ++TheVga().font_generation;
  if (font_change_hook != nullptr) font_change_hook();
}
}  // namespace

// The ROM font array is constant-initialized, so copying it here is safe
// whatever the order of dynamic initialization.
Vga the_vga = [] {
  Vga fresh;
  fresh.font = kRomFontData;
  fresh.cursor_start = kModeCursorStart;
  fresh.cursor_end = kModeCursorEnd;
  return fresh;
}();

const GlyphTable& RomFont() { return kRomFontData; }

void SetFontChangeHook(FontChangeHook hook) { font_change_hook = hook; }

void BiosSetMode3() {
  Vga& vga = TheVga();
  vga.cells.fill(Cell{' ', 0x07});
  vga.font = kRomFontData;
  FontChanged();
  vga.cursor_start = kModeCursorStart;
  vga.cursor_end = kModeCursorEnd;
  vga.cursor_column = 0;
  vga.cursor_row = 0;
  vga.border = 0;
  vga.display_page = 0;
}

void BiosLoadUserFont(const uint8_t* glyphs, int count, int first) {
  Vga& vga = TheVga();
  first = std::clamp(first, 0, kGlyphCount);
  count = std::clamp(count, 0, kGlyphCount - first);
  std::copy_n(glyphs, count * kGlyphHeight, vga.font.begin() + first * kGlyphHeight);
  FontChanged();
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
  TheVga().cursor_start = start;
  TheVga().cursor_end = end;
}

void BiosSetCursorPosition(int column, int row) {
  TheVga().cursor_column = static_cast<uint8_t>(std::clamp(column, 0, kScreenColumns - 1));
  TheVga().cursor_row = static_cast<uint8_t>(std::clamp(row, 0, kScreenRows - 1));
}

void BiosSetBorder(uint8_t colour) { TheVga().border = colour & 0x0F; }

void BiosSelectDisplayPage(uint8_t page) { TheVga().display_page = page; }

}  // namespace platform
