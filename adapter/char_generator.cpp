#include "adapter/char_generator.h"

#include "adapter/text_console.h"

namespace adapter {

void LoadAdapterFont(const platform::GlyphTable& table) {
  platform::BiosLoadUserFont(table.data(), platform::kGlyphCount, 0);
}

void LoadAdapterGlyph(const platform::GlyphTable& table, uint8_t code) {
  platform::BiosLoadUserFont(table.data() + code * platform::kGlyphHeight, 1, code);
}

void RestoreBuiltInFont() { TextMode3(); }

void SelectDisplayPage() { platform::BiosSelectDisplayPage(0); }

}  // namespace adapter
