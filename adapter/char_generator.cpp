#include "adapter/char_generator.h"

#include <utility>

#include "adapter/text_console.h"

namespace adapter {

void LoadAdapterFont(const platform::GlyphTable& table) { LoadAdapterFont(table, platform::kGlyphHeight); }

void LoadAdapterGlyph(const platform::GlyphTable& table, uint8_t code) {
  LoadAdapterGlyph(table, platform::kGlyphHeight, code);
}

void LoadAdapterFont(std::span<const uint8_t> glyphs, int height) {
  platform::BiosLoadUserFont(glyphs.data(), static_cast<int>(glyphs.size()) / height, 0, height);
}

void LoadAdapterGlyph(std::span<const uint8_t> glyphs, int height, int code) {
  platform::BiosLoadUserFont(glyphs.data() + static_cast<size_t>(code) * static_cast<size_t>(height), 1, code,
                             height);
}

void SetAdapterFontMeanings(platform::GlyphMeanings meanings) {
  platform::SetFontMeanings(std::move(meanings));
}

void RestoreBuiltInFont() { TextMode3(); }

void SelectDisplayPage() { platform::BiosSelectDisplayPage(0); }

}  // namespace adapter
