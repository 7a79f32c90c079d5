#pragma once
// The information box about the program, opened from the character table
// screen; any key closes it.

namespace screens {

// Draws the box over the right of the screen, waits for a key, blanks it.
void ShowInformationBox();

}  // namespace screens
