#pragma once
// The editor's calls to the video BIOS about fonts and display pages.

#include <cstdint>
#include <span>

#include "platform/machine/font_meaning.h"
#include "platform/machine/vga.h"

namespace adapter {

// All 256 glyphs into character generator block 0, 16 lines each.
void LoadAdapterFont(const platform::GlyphTable& table);
// One glyph, code 1 to 255, its 16 bytes taken from the table.
void LoadAdapterGlyph(const platform::GlyphTable& table, uint8_t code);
// A font of any height (1 to 32 lines) and 256 or 512 glyphs, packed at its
// height; and one glyph of it, code 1 to 511.
void LoadAdapterFont(std::span<const uint8_t> glyphs, int height);
void LoadAdapterGlyph(std::span<const uint8_t> glyphs, int height, int code);
// What each position of the font just loaded stands for (one list of code
// points a position), where the font's file says.
void SetAdapterFontMeanings(platform::GlyphMeanings meanings);
// Text mode 3, which brings back the adapter's built-in font.
void RestoreBuiltInFont();
void SelectDisplayPage();

}  // namespace adapter
