#include "platform/console/console_mirror.h"

#include <linux/kd.h>

#include <algorithm>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

constexpr int kAdapterWidth = 8;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The console can show the adapter's font where it draws 8-dot-wide glyphs.
bool Usable(const ConsoleFont& font) {
  return font.width == kAdapterWidth && font.height >= 1 && font.height <= ConsoleFont::kRowPitch &&
         font.data.size() == ConsoleFont::BytesFor(font.width, font.charcount);
}

}  // namespace

ConsoleFont ConsoleFontOf(const GlyphTable& glyphs) {
  ConsoleFont font;
  font.width = kAdapterWidth;
  font.height = kGlyphHeight;
  font.charcount = kGlyphCount;
  font.data.assign(ConsoleFont::BytesFor(kAdapterWidth, kGlyphCount), 0);
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    std::copy_n(glyphs.begin() + glyph * kGlyphHeight, kGlyphHeight,
                font.data.begin() + glyph * ConsoleFont::kRowPitch);
  }
  return font;
}

Unimap AdapterUnimap() {
  Unimap map;
  for (int byte = 1; byte < kGlyphCount; ++byte) {
    map.push_back({static_cast<uint16_t>(Cp866ToUnicode(static_cast<uint8_t>(byte))), static_cast<uint16_t>(byte)});
  }
  map.push_back({static_cast<uint16_t>(kReplacementCharacter), static_cast<uint16_t>('?')});
  return map;
}

bool ConsoleMirror::Take(ConsoleDevice& device, const GlyphTable& glyphs) {
  int mode = -1;
  if (device.GetMode(mode) != 0 || mode != KD_TEXT) return false;
  if (device.GetFont(saved_font_) != 0 || !Usable(saved_font_)) return false;
  if (device.GetUnimap(saved_map_) != 0) return false;
  adapter_font_ = ConsoleFontOf(glyphs);
  if (device.SetFont(adapter_font_) != 0) return false;
  device_ = &device;
  adapter_map_ = AdapterUnimap();
  map_set_ = device.ClearUnimap() == 0 && device.SetUnimap(adapter_map_) == 0;
  suspended_ = false;
  return true;
}

void ConsoleMirror::FontChanged(const GlyphTable& glyphs) {
  if (device_ == nullptr || suspended_) return;
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    std::copy_n(glyphs.begin() + glyph * kGlyphHeight, kGlyphHeight,
                adapter_font_.data.begin() + glyph * ConsoleFont::kRowPitch);
  }
  device_->SetFont(adapter_font_);
}

void ConsoleMirror::Suspend() {
  if (device_ == nullptr || suspended_) return;
  Load(saved_font_, saved_map_);
  suspended_ = true;
}

void ConsoleMirror::Resume(const GlyphTable& glyphs) {
  if (device_ == nullptr || !suspended_) return;
  suspended_ = false;
  FontChanged(glyphs);
  map_set_ = device_->ClearUnimap() == 0 && device_->SetUnimap(adapter_map_) == 0;
}

int ConsoleMirror::Load(const ConsoleFont& font, const Unimap& map) {
  if (const int error = device_->SetFont(font); error != 0) return error;
  if (const int error = device_->ClearUnimap(); error != 0) return error;
  return device_->SetUnimap(map);
}

int ConsoleMirror::End(ConsoleEnding ending, const ConsoleFont* font, const Unimap* map) {
  if (device_ == nullptr) return 0;
  int error = 0;
  switch (ending) {
    case ConsoleEnding::kRestore:
      if (!suspended_) error = Load(saved_font_, saved_map_);
      break;
    case ConsoleEnding::kKeep:
      if (suspended_) error = Load(adapter_font_, adapter_map_);
      break;
    case ConsoleEnding::kDefault:
      error = Load(font != nullptr ? *font : saved_font_, map != nullptr ? *map : saved_map_);
      break;
  }
  device_ = nullptr;
  return error;
}

int ConsoleMirror::RestoreFromSignal() {
  if (device_ == nullptr) return 0;
  const int error = suspended_ ? 0 : Load(saved_font_, saved_map_);
  device_ = nullptr;
  return error;
}

}  // namespace platform
