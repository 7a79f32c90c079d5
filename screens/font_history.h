#pragma once
// Every change to the font being edited in a run, undone and redone in turn:
// a kept glyph, a paste, a cut, a swap, a kept transform. A step keeps the
// glyphs it changed, before and after. The whole run is kept up to
// kHistoryBytes of memory (over 2,000 one-glyph steps at any height); past
// that the oldest steps are forgotten first.

#include <cstddef>
#include <vector>

namespace screens {

constexpr size_t kHistoryBytes = 384 * 1024;

// A step: begun, each glyph touched before it changes, ended once the glyphs
// have changed. A step that changed nothing is not kept; a step kept forgets
// the steps undone before it.
void BeginFontStep();
void TouchGlyph(int code);
void EndFontStep();

// Takes one step back or forward: FontImage and the adapter get the glyphs of
// before or after it, and code the first glyph it changed. False, with
// nothing changed, when there is no step to take.
bool UndoFontStep(int& code);
bool RedoFontStep(int& code);

// The glyphs of codes, from FontImage, into the adapter at once, as a kept
// glyph goes; glyph 0 is never sent (the adapter shows it after the next
// whole-font load from the saved file).
void ShowFontGlyphs(const std::vector<int>& codes);

// Forgets every step (a new font).
void ClearFontHistory();
// The memory the history holds, steps and glyphs, for its bound.
size_t FontHistoryBytes();

}  // namespace screens
