#pragma once
// The glyph editor: CurrentGlyph changed pixel by pixel on a grid; Enter keeps
// it (into FontImage and, unless it is code 0, into the adapter), Esc cancels.

namespace screens {

void EditGlyph();

}  // namespace screens
