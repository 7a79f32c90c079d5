#pragma once
// The glyph editor: CurrentGlyph changed pixel by pixel on a grid of all the
// font's scan lines; Enter keeps it (into FontImage and, unless it is code 0,
// into the adapter at the font's height), Esc cancels.

namespace screens {

void EditGlyph();

}  // namespace screens
