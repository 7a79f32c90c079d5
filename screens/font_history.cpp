#include "screens/font_history.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "adapter/char_generator.h"
#include "adapter/mouse.h"
#include "screens/editor_state.h"

namespace screens {
namespace {

struct FontStep {
  std::vector<int> codes;
  std::vector<uint8_t> before;  // the glyphs of codes, in that order
  std::vector<uint8_t> after;
};

std::deque<FontStep> done;
std::deque<FontStep> undone;
FontStep open_step;
size_t held_bytes = 0;

size_t GlyphBytes() { return static_cast<size_t>(FontImage.GlyphBytes()); }

void AppendGlyph(std::vector<uint8_t>& to, int code) {
  const uint8_t* glyph = FontImage.Glyph(code);
  to.insert(to.end(), glyph, glyph + GlyphBytes());
}

// The heap's bookkeeping of one block, as glibc keeps it on 64-bit machines.
constexpr size_t kHeapBlockBytes = 16;

// What a step holds of memory: the step itself, its three blocks with their
// bookkeeping, its codes and its glyphs. Its vectors do not change once it is
// kept, so the figure is the same when it is forgotten.
size_t BytesOf(const FontStep& step) {
  return sizeof(FontStep) + 3 * kHeapBlockBytes + step.codes.capacity() * sizeof(int) +
         step.before.capacity() + step.after.capacity();
}

void Forget(std::deque<FontStep>& steps) {
  for (const FontStep& step : steps) held_bytes -= BytesOf(step);
  steps.clear();
}

// The glyphs of one side of the step into the font and the adapter.
void Apply(const FontStep& step, const std::vector<uint8_t>& glyphs) {
  for (size_t i = 0; i < step.codes.size(); ++i) {
    std::copy_n(glyphs.begin() + static_cast<long>(i * GlyphBytes()), GlyphBytes(),
                FontImage.Glyph(step.codes[i]));
  }
  ShowFontGlyphs(step.codes);
}

bool Take(std::deque<FontStep>& from, std::deque<FontStep>& to, bool back, int& code) {
  if (from.empty()) return false;
  FontStep step = std::move(from.back());
  from.pop_back();
  Apply(step, back ? step.before : step.after);
  code = step.codes.front();
  to.push_back(std::move(step));
  return true;
}

}  // namespace

void BeginFontStep() { open_step = FontStep{}; }

void TouchGlyph(int code) {
  if (std::find(open_step.codes.begin(), open_step.codes.end(), code) != open_step.codes.end()) return;
  open_step.codes.push_back(code);
  AppendGlyph(open_step.before, code);
}

void EndFontStep() {
  for (const int code : open_step.codes) AppendGlyph(open_step.after, code);
  if (open_step.before == open_step.after) return;
  Forget(undone);
  held_bytes += BytesOf(open_step);
  done.push_back(std::move(open_step));
  while (held_bytes > kHistoryBytes && done.size() > 1) {
    held_bytes -= BytesOf(done.front());
    done.pop_front();
  }
  open_step = FontStep{};
}

bool UndoFontStep(int& code) { return Take(done, undone, true, code); }

bool RedoFontStep(int& code) { return Take(undone, done, false, code); }

void ShowFontGlyphs(const std::vector<int>& codes) {
  for (const int code : codes) {
    if (code != 0) adapter::LoadAdapterGlyph(FontImage.bits, FontImage.height, code);
  }
  adapter::MouseSetTextCursor();
}

void ClearFontHistory() {
  Forget(done);
  Forget(undone);
  open_step = FontStep{};
}

size_t FontHistoryBytes() { return held_bytes; }

}  // namespace screens
