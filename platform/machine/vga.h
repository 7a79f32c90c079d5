#pragma once
// The emulated VGA adapter in text mode 3: the single source of truth for what
// the screen shows. Video memory of 80 x 25 cells, the character generator
// (512 glyph slots of 32 scan lines, as plane 2 of a VGA holds them, of which
// the font in use fills the first 256 or 512 to its height), the built-in ROM
// font, the hardware cursor, the border colour and the video BIOS services that
// change them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kGlyphHeight = 16;
constexpr int kGlyphCount = 256;
constexpr int kFontBytes = kGlyphCount * kGlyphHeight;

// The character generator: the maximum scan line register takes cells of 1
// to 32 lines, and a font of 512 glyphs fills two blocks of 256.
constexpr int kMaxGlyphHeight = 32;
constexpr int kMaxGlyphCount = 512;
constexpr int kGlyphPitch = 32;  // bytes from one glyph slot to the next

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  // The character comes from the second 256 glyphs of a 512-glyph font. A VGA
  // takes this from the attribute's intensity bit, at the cost of eight text
  // colours; the emulated adapter keeps it apart and keeps all sixteen.
  bool second_half = false;
  int Code() const { return second_half ? character + kGlyphCount : character; }
  friend bool operator==(const Cell&, const Cell&) = default;
};

// 256 glyphs of 16 lines, packed: the ROM font, and the native font's layout.
using GlyphTable = std::array<uint8_t, kFontBytes>;
using CharGenerator = std::array<uint8_t, static_cast<size_t>(kMaxGlyphCount) * kGlyphPitch>;

struct Vga {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  CharGenerator font{};        // glyph n's scan lines at kGlyphPitch * n
  uint8_t glyph_height = 16;   // the maximum scan line register plus one
  uint16_t glyph_count = 256;  // 512 while a font of two blocks is in use
  uint8_t cursor_start = 6;    // CRTC cursor start register (bit 5: cursor off)
  uint8_t cursor_end = 7;      // CRTC cursor end register
  uint8_t cursor_column = 0;   // 0-based
  uint8_t cursor_row = 0;      // 0-based
  uint8_t border = 0;          // overscan colour 0-15
  uint8_t display_page = 0;
  // Counts every change of the character generator, so back-ends can tell when
  // glyphs must be drawn again.
  uint32_t font_generation = 0;

  Cell& At(int column, int row) { return cells[static_cast<size_t>(row * kScreenColumns + column)]; }
  const Cell& At(int column, int row) const {
    return cells[static_cast<size_t>(row * kScreenColumns + column)];
  }
  const uint8_t* Glyph(int code) const { return font.data() + static_cast<size_t>(code) * kGlyphPitch; }
  uint8_t* Glyph(int code) { return font.data() + static_cast<size_t>(code) * kGlyphPitch; }
  bool CursorVisible() const {
    return (cursor_start & 0x20) == 0 && (cursor_start & 0x1F) <= (cursor_end & 0x1F);
  }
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

// The font in use, packed at its height: glyph_count glyphs of glyph_height
// bytes. For the 8x16 font of 256 glyphs, the 4096 bytes of a GlyphTable.
std::vector<uint8_t> InstalledGlyphs(const Vga& vga);
// The cursor the BIOS's text modes give cells of that height.
void SetModeCursor(Vga& vga, int height);
// Puts a font of count glyphs (256 or 512) of height lines, packed at its
// height, into the generator as the font in use; the cursor stays.
void StoreFont(Vga& vga, const uint8_t* glyphs, int count, int height);
inline void StoreFont(Vga& vga, const GlyphTable& glyphs) {
  StoreFont(vga, glyphs.data(), kGlyphCount, kGlyphHeight);
}
// Whether the adapter holds exactly this font of 256 glyphs of 16 lines.
bool HoldsFont(const Vga& vga, const GlyphTable& glyphs);

// Video BIOS services (interrupt 10h).
void BiosSetMode3();  // AH=00h AL=03h
// AX=1110h: count glyphs of height bytes each from code first (0 to 511)
// on. A load from code 0 sets the font's height and its count (256, or 512
// when it reaches the second block) and forgets the font meanings; a load
// that changes the height sets the cursor the BIOS's text modes give cells
// of that height (lines height - 3 to height - 2; 6 to 7 of 8 lines).
void BiosLoadUserFont(const uint8_t* glyphs, int count, int first, int height = kGlyphHeight);
void BiosSetCursorShape(uint8_t start, uint8_t end);  // AH=01h CH, CL
void BiosSetCursorPosition(int column, int row);      // AH=02h, 0-based
void BiosSetBorder(uint8_t colour);                   // AH=0Bh BH=00h
void BiosSelectDisplayPage(uint8_t page);             // AH=05h

}  // namespace platform
