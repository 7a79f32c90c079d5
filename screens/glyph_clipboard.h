#pragma once
// Glyphs copied from the font being edited, to be put back elsewhere in it
// or in another font: kept between runs in the state folder, so glyphs go
// from one font to another. Glyphs keep the height they were copied at; a
// font of another height takes their top lines, or blank lines below them.

#include <cstdint>
#include <vector>

namespace screens {

struct ClipboardGlyphs {
  int height = 0;
  std::vector<uint8_t> bits;  // Count() glyphs of height bytes
  int Count() const { return height == 0 ? 0 : static_cast<int>(bits.size()) / height; }
};

// Copies count glyphs of FontImage from first on, and keeps them in the
// state folder (only in the run when the folder cannot take them).
void CopyGlyphs(int first, int count);
// Copies glyphs given as their bits, whole glyphs of height bytes each (the
// glyph editor's working grid), and keeps them as CopyGlyphs does.
void CopyGlyphBits(int height, std::vector<uint8_t> bits);
// The clipboard, read from the state folder the first time it is asked for;
// no glyphs when nothing was copied.
const ClipboardGlyphs& Clipboard();
// Glyph index of the clipboard at height lines into out.
void FitClipboardGlyph(int index, int height, uint8_t* out);
// Forgets what was read, so the next Clipboard() reads the state folder again.
void ForgetClipboard();

}  // namespace screens
