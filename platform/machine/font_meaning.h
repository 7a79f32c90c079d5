#pragma once
// What each glyph position of the font in use stands for, where the font says
// so (a PSF's Unicode table, a BDF's charset): the terminal shows a position
// as the first of its characters, and the Linux console maps them all to it.
// A font that says nothing leaves code page 866's meaning. A load of a whole
// font and the mode set forget what the font before said.

#include <cstdint>
#include <vector>

namespace platform {

// One list of code points a position, 256 or 512 lists; empty: no meaning.
using GlyphMeanings = std::vector<std::vector<char32_t>>;

void SetFontMeanings(GlyphMeanings meanings);
void ForgetFontMeanings();
const GlyphMeanings& FontMeanings();
// Counts every change, so back-ends can tell when to look again.
uint32_t FontMeaningsGeneration();

}  // namespace platform
