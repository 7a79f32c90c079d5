#pragma once
// The glyph editor: CurrentGlyph changed pixel by pixel on a grid of all the
// font's scan lines; Enter keeps it (into FontImage, as one step of the font's
// history, and, unless it is code 0, into the adapter at the font's height),
// Esc cancels. Besides the original's keys: U and Y undo and redo the grid's
// own changes, C copies the grid to the clipboard and V puts the clipboard's
// first glyph in it, 8 2 4 6 shift it one pixel up, down, left or right
// (wrapping round), F and E flip it left to right and upside down, B
// emboldens it.

namespace screens {

void EditGlyph();

}  // namespace screens
