#pragma once
// The emulated VGA adapter in text mode 3: the single source of truth for what
// the screen shows. Video memory of 80 x 25 cells, character generator block 0,
// the built-in ROM font, the hardware cursor, the border colour and the video
// BIOS services that change them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kGlyphHeight = 16;
constexpr int kGlyphCount = 256;
constexpr int kFontBytes = kGlyphCount * kGlyphHeight;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using GlyphTable = std::array<uint8_t, kFontBytes>;

struct Vga {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  GlyphTable font{};             // character generator block 0
  uint8_t cursor_start = 6;      // CRTC cursor start register (bit 5: cursor off)
  uint8_t cursor_end = 7;        // CRTC cursor end register
  uint8_t cursor_column = 0;     // 0-based
  uint8_t cursor_row = 0;        // 0-based
  uint8_t border = 0;            // overscan colour 0-15
  uint8_t display_page = 0;
  // Counts every change of the character generator, so back-ends can tell when
  // glyphs must be drawn again.
  uint32_t font_generation = 0;

  Cell& At(int column, int row) { return cells[static_cast<size_t>(row * kScreenColumns + column)]; }
  const Cell& At(int column, int row) const {
    return cells[static_cast<size_t>(row * kScreenColumns + column)];
  }
  bool CursorVisible() const { return (cursor_start & 0x20) == 0 && (cursor_start & 0x1F) <= (cursor_end & 0x1F); }
};

// The one adapter of the process. Reached on every character the console
// writes, so it is a plain object rather than a function-local static.
extern Vga the_vga;
inline Vga& TheVga() { return the_vga; }

// Called after every change of the character generator (a font load, the
// mode set), so a real adapter can follow at once.
using FontChangeHook = void (*)();
void SetFontChangeHook(FontChangeHook hook);

// The built-in character set that mode 3 loads.
const GlyphTable& RomFont();

// Video BIOS services (interrupt 10h).
void BiosSetMode3();                                             // AH=00h AL=03h
void BiosLoadUserFont(const uint8_t* glyphs, int count, int first);  // AX=1110h, block 0, 16 lines
void BiosSetCursorShape(uint8_t start, uint8_t end);             // AH=01h CH, CL
void BiosSetCursorPosition(int column, int row);                 // AH=02h, 0-based
void BiosSetBorder(uint8_t colour);                              // AH=0Bh BH=00h
void BiosSelectDisplayPage(uint8_t page);                        // AH=05h

}  // namespace platform
