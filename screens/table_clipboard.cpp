#include "screens/table_clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "screens/editor_state.h"
#include "screens/font_history.h"
#include "screens/glyph_clipboard.h"

namespace screens {
namespace {

int mark = kNoMark;

// The glyphs from the mark to the selection, or the selection alone.
struct Range {
  int first = 0;
  int count = 1;
};

Range TakeRange(int selected) {
  if (mark == kNoMark) return {selected, 1};
  const Range range{std::min(mark, selected), std::abs(mark - selected) + 1};
  mark = kNoMark;
  return range;
}

std::vector<int> CodesOf(Range range) {
  std::vector<int> codes(static_cast<size_t>(range.count));
  std::iota(codes.begin(), codes.end(), range.first);
  return codes;
}

uint8_t* GlyphsFrom(int code) { return FontImage.Glyph(code); }
long BytesOf(int count) { return static_cast<long>(count) * FontImage.GlyphBytes(); }

// The glyphs of codes changed by change, as one step of the font's history,
// and shown in the adapter at once.
template <typename Change>
void ChangeGlyphs(const std::vector<int>& codes, Change change) {
  BeginFontStep();
  for (const int code : codes) TouchGlyph(code);
  change();
  EndFontStep();
  ShowFontGlyphs(codes);
}

void Copy(int selected) {
  const Range range = TakeRange(selected);
  CopyGlyphs(range.first, range.count);
}

void Cut(int selected) {
  const Range range = TakeRange(selected);
  CopyGlyphs(range.first, range.count);
  ChangeGlyphs(CodesOf(range),
               [range] { std::fill_n(GlyphsFrom(range.first), BytesOf(range.count), uint8_t{0}); });
}

void Paste(int selected) {
  const int first = TakeRange(selected).first;
  const int count = std::min(Clipboard().Count(), FontImage.Count() - first);
  if (count <= 0) return;
  ChangeGlyphs(CodesOf({first, count}), [first, count] {
    for (int i = 0; i < count; ++i) FitClipboardGlyph(i, FontImage.height, GlyphsFrom(first + i));
  });
}

void Swap(int selected) {
  if (mark == kNoMark) return;
  const int other = mark;
  mark = kNoMark;
  ChangeGlyphs({other, selected}, [other, selected] {
    std::swap_ranges(GlyphsFrom(other), GlyphsFrom(other) + BytesOf(1), GlyphsFrom(selected));
  });
}

void ToggleMark(int selected) { mark = mark == selected ? kNoMark : selected; }

}  // namespace

int TableMark() { return mark; }

void ClearTableMark() { mark = kNoMark; }

void ApplyClipboardKey(uint8_t code, int selected) {
  switch (code) {
    case 'B':
    case 'b': ToggleMark(selected); break;
    case 'C':
    case 'c': Copy(selected); break;
    case 'X':
    case 'x': Cut(selected); break;
    case 'V':
    case 'v': Paste(selected); break;
    case 'W':
    case 'w': Swap(selected); break;
    default: break;
  }
}

}  // namespace screens
