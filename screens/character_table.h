#pragma once
// The character table screen: all 256 glyphs, the selection, the magnified
// view of the selected glyph, and the editor's command keys.

#include <array>
#include <cstdint>

#include "platform/dos/short_string.h"

namespace screens {

// The selected glyph's code, set at the start of every command cycle.
extern uint8_t CurrentGlyph;
// 128 cells of 0 or 1, index x + 8 * y, x the pixel column from the left.
extern std::array<uint8_t, 128> GlyphGrid;
// The text of the status line on row 25.
extern platform::String StatusText;

// The main program's preparation of the screen before CharacterTableScreen.
void PrepareCharacterTableScreen();
// Runs the screen until Esc; the font file is written at entry.
void CharacterTableScreen();

void ShowStatusLine();
// Fills GlyphGrid from CurrentGlyph's bytes in FontImage and draws the view.
void ShowGlyphView();
// Both rulers, marking row label row (1-16) and column header column (1-8);
// 0 marks nothing.
void DrawGridRuler(uint8_t row, uint8_t column);

}  // namespace screens
