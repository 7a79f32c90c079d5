#include "platform/machine/font_meaning.h"

#include <utility>

namespace platform {
namespace {

GlyphMeanings meanings;
uint32_t generation = 0;

}  // namespace

void SetFontMeanings(GlyphMeanings given) {
  meanings = std::move(given);
  ++generation;
}

void ForgetFontMeanings() {
  if (meanings.empty()) return;
  meanings.clear();
  ++generation;
}

const GlyphMeanings& FontMeanings() { return meanings; }

uint32_t FontMeaningsGeneration() { return generation; }

}  // namespace platform
