#pragma once
// The character table screen: the 256 glyphs of the font (a font of 512 shows
// one half at a time, PgDn and PgUp turning between them), the selection, the
// magnified view of the selected glyph, and the editor's command keys.

#include <cstdint>

#include "platform/dos/short_string.h"
#include "screens/glyph_cells.h"

namespace screens {

// The selected glyph's code, 0 to 511, set at the start of every command cycle.
extern uint16_t CurrentGlyph;
// The selected glyph's 8 x 32 cells of 0 or 1, index x + 8 * y, x the pixel
// column from the left, y the scan line; the lines past the font's height 0.
extern GlyphCells GlyphGrid;
// The text of the status line on row 25.
extern platform::String StatusText;

// The main program's preparation of the screen before CharacterTableScreen.
void PrepareCharacterTableScreen();
// Runs the screen until Esc; the font file is written at entry.
void CharacterTableScreen();

// Selects glyph code (0 to the font's last) on the table, turning a
// 512-glyph font's table to its half; the next cycle shows it.
void SelectGlyph(int code);

// StatusText centred on row 25; every byte is drawn as its glyph, as the
// line may carry a file name.
void ShowStatusLine();
// Fills GlyphGrid from CurrentGlyph's lines in FontImage and draws the view.
void ShowGlyphView();
// Both rulers: the row labels number each row by its first scan line; the
// row of scan line `line` (1 to the font's height) is marked and labelled
// with that line, column header `column` (1-8) is marked; 0 marks nothing.
void DrawGridRuler(uint8_t line, uint8_t column);

}  // namespace screens
