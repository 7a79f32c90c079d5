#pragma once
// The glyph clipboard's keys on the character table, and the mark that makes
// them work on a range. B marks the selected glyph as one end of a range (B
// on the mark clears it). With no mark, C copies the selected glyph, X cuts
// it (copied, then blanked), V pastes the clipboard from the selection on;
// with a mark, C and X take the range from the mark to the selection in code
// order and V pastes from the range's low end. W swaps the selected glyph
// with the marked one (without a mark it does nothing). Each of C, X, V and
// W that used the mark clears it. X, V and W are each one step of the font's
// history; the glyphs a paste would put past the font's last are left out.

#include <cstdint>

namespace screens {

// The marked glyph, 0 to the font's last, or kNoMark.
constexpr int kNoMark = -1;
int TableMark();
// No glyph marked (the screen's entry).
void ClearTableMark();

// Acts on B, C, X, V and W, either case, with glyph selected selected; other
// keys do nothing.
void ApplyClipboardKey(uint8_t code, int selected);

}  // namespace screens
