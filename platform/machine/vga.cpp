#include "platform/machine/vga.h"

#include <algorithm>

#include "platform/machine/font_meaning.h"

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

// Glyphs packed at their height into the generator's slots; the lines of a
// slot below the height are left as they were, as a VGA leaves them.
void StoreGlyphs(Vga& vga, const uint8_t* glyphs, int count, int first, int height) {
  for (int glyph = 0; glyph < count; ++glyph) {
    std::copy_n(glyphs + static_cast<size_t>(glyph) * static_cast<size_t>(height), height,
                vga.Glyph(first + glyph));
  }
}

void LoadRomFont(Vga& vga) {
  StoreGlyphs(vga, kRomFontData.data(), kGlyphCount, 0, kGlyphHeight);
  vga.glyph_height = kGlyphHeight;
  vga.glyph_count = kGlyphCount;
}

}  // namespace

// The ROM font array is constant-initialized, so copying it here is safe
// whatever the order of dynamic initialization.
Vga the_vga = [] {
  Vga fresh;
  LoadRomFont(fresh);
  fresh.cursor_start = kModeCursorStart;
  fresh.cursor_end = kModeCursorEnd;
  return fresh;
}();

const GlyphTable& RomFont() { return kRomFontData; }

void StoreFont(Vga& vga, const uint8_t* glyphs, int count, int height) {
  StoreGlyphs(vga, glyphs, count, 0, height);
  vga.glyph_height = static_cast<uint8_t>(height);
  vga.glyph_count = static_cast<uint16_t>(count);
}

// The two lines above the last (13-14 of 16, 11-12 of 14), and the two last
// of the 8-line cells of 200-line text.
void SetModeCursor(Vga& vga, int height) {
  const bool two_hundred_lines = height == 8;
  vga.cursor_start = static_cast<uint8_t>(two_hundred_lines ? 6 : std::max(height - 3, 0));
  vga.cursor_end = static_cast<uint8_t>(two_hundred_lines ? 7 : std::max(height - 2, 0));
}

std::vector<uint8_t> InstalledGlyphs(const Vga& vga) {
  std::vector<uint8_t> glyphs(static_cast<size_t>(vga.glyph_count) * vga.glyph_height);
  for (int glyph = 0; glyph < vga.glyph_count; ++glyph) {
    std::copy_n(vga.Glyph(glyph), vga.glyph_height,
                glyphs.begin() + static_cast<long>(glyph) * vga.glyph_height);
  }
  return glyphs;
}

bool HoldsFont(const Vga& vga, const GlyphTable& glyphs) {
  if (vga.glyph_height != kGlyphHeight || vga.glyph_count != kGlyphCount) return false;
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    if (!std::equal(vga.Glyph(glyph), vga.Glyph(glyph) + kGlyphHeight,
                    glyphs.begin() + glyph * kGlyphHeight)) {
      return false;
    }
  }
  return true;
}

void SetFontChangeHook(FontChangeHook hook) { font_change_hook = hook; }

void BiosSetMode3() {
  Vga& vga = TheVga();
  vga.cells.fill(Cell{' ', 0x07});
  LoadRomFont(vga);
  ForgetFontMeanings();
  FontChanged();
  vga.cursor_start = kModeCursorStart;
  vga.cursor_end = kModeCursorEnd;
  vga.cursor_column = 0;
  vga.cursor_row = 0;
  vga.border = 0;
  vga.display_page = 0;
}

void BiosLoadUserFont(const uint8_t* glyphs, int count, int first, int height) {
  Vga& vga = TheVga();
  height = std::clamp(height, 1, kMaxGlyphHeight);
  first = std::clamp(first, 0, kMaxGlyphCount);
  count = std::clamp(count, 0, kMaxGlyphCount - first);
  StoreGlyphs(vga, glyphs, count, first, height);
  if (first == 0 && count > 0) {
    if (height != vga.glyph_height) SetModeCursor(vga, height);
    ForgetFontMeanings();
    vga.glyph_height = static_cast<uint8_t>(height);
    vga.glyph_count = static_cast<uint16_t>(count > kGlyphCount ? kMaxGlyphCount : kGlyphCount);
  }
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
