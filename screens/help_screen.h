#pragma once
// The help window that F1 opens on the character table and in the glyph
// editor: every key of that screen, the DOS program's and the editor's own
// additions, in a framed window drawn in the font; any key closes it.

namespace screens {

enum class HelpScreen { kCharacterTable, kGlyphEditor };

// Shows the keys of that screen until a key is pressed, then puts back every
// cell of the screen, the cursor, the colours and the toolkit's frame
// settings as they were.
void ShowHelpScreen(HelpScreen which);

}  // namespace screens
