#pragma once
// The comment stored with the font: the read-only view and the line editor.

namespace screens {

// Fills every comment line out with blanks to exactly 70 characters; a
// length byte that claims more is cut to 70.
void PadCommentLines();

void ShowComment();
// Edits CommentBlock until Esc (or Enter on line 10); every line is then
// exactly 70 characters long.
void EditComment();

}  // namespace screens
