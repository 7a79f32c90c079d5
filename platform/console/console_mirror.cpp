#include "platform/console/console_mirror.h"

#include <linux/kd.h>

#include <algorithm>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

constexpr int kAdapterWidth = 8;
constexpr char32_t kReplacementCharacter = 0xFFFD;
// The kernel's map holds 16-bit code points.
constexpr char32_t kLargestMapped = 0xFFFF;

// The console can show the adapter's font where it draws 8-dot-wide glyphs.
bool Usable(const ConsoleFont& font) {
  return font.width == kAdapterWidth && font.height >= 1 && font.height <= ConsoleFont::kRowPitch &&
         font.data.size() == ConsoleFont::BytesFor(font.width, font.charcount);
}

}  // namespace

ConsoleFont ConsoleFontOf(const Vga& vga) {
  ConsoleFont font;
  font.data.reserve(ConsoleFont::BytesFor(kAdapterWidth, kMaxGlyphCount));
  CopyAdapterFont(vga, font);
  return font;
}

void CopyAdapterFont(const Vga& vga, ConsoleFont& font) {
  font.width = kAdapterWidth;
  font.height = vga.glyph_height;
  font.charcount = vga.glyph_count;
  font.data.resize(ConsoleFont::BytesFor(kAdapterWidth, font.charcount));
  // The generator's slots keep lines below the height from a taller font
  // before; the console is given none of them.
  for (int glyph = 0; glyph < font.charcount; ++glyph) {
    const auto slot = font.data.begin() + static_cast<long>(glyph) * ConsoleFont::kRowPitch;
    std::copy_n(vga.Glyph(glyph), font.height, slot);
    std::fill(slot + font.height, slot + ConsoleFont::kRowPitch, 0);
  }
}

Unimap AdapterUnimap() {
  Unimap map;
  for (int byte = 1; byte < kGlyphCount; ++byte) {
    map.push_back(
        {static_cast<uint16_t>(Cp866ToUnicode(static_cast<uint8_t>(byte))), static_cast<uint16_t>(byte)});
  }
  map.push_back({static_cast<uint16_t>(kReplacementCharacter), static_cast<uint16_t>('?')});
  return map;
}

Unimap InstalledUnimap(const GlyphMeanings& meanings, int count) {
  if (meanings.empty()) return AdapterUnimap();
  Unimap map;
  const int positions = std::min(static_cast<int>(meanings.size()), count);
  for (int position = 0; position < positions; ++position) {
    for (const char32_t code_point : meanings[static_cast<size_t>(position)]) {
      if (code_point <= kLargestMapped) {
        map.push_back({static_cast<uint16_t>(code_point), static_cast<uint16_t>(position)});
      }
    }
  }
  return map;
}

bool ConsoleMirror::Take(ConsoleDevice& device, const Vga& vga) {
  int mode = -1;
  if (device.GetMode(mode) != 0 || mode != KD_TEXT) return false;
  if (device.GetFont(saved_font_) != 0 || !Usable(saved_font_)) return false;
  if (device.GetUnimap(saved_map_) != 0) return false;
  adapter_font_ = ConsoleFontOf(vga);
  if (device.SetFont(adapter_font_) != 0) return false;
  device_ = &device;
  adapter_map_ = AdapterUnimap();
  map_set_ = LoadMap(adapter_map_) == 0;
  suspended_ = false;
  return true;
}

void ConsoleMirror::FontChanged(const Vga& vga) {
  if (device_ == nullptr || suspended_) return;
  CopyAdapterFont(vga, adapter_font_);
  device_->SetFont(adapter_font_);
}

void ConsoleMirror::Suspend() {
  if (device_ == nullptr || suspended_) return;
  Load(saved_font_, saved_map_);
  suspended_ = true;
}

void ConsoleMirror::Resume(const Vga& vga) {
  if (device_ == nullptr || !suspended_) return;
  suspended_ = false;
  FontChanged(vga);
  map_set_ = LoadMap(adapter_map_) == 0;
}

int ConsoleMirror::Load(const ConsoleFont& font, const Unimap& map) {
  if (const int error = device_->SetFont(font); error != 0) return error;
  return LoadMap(map);
}

int ConsoleMirror::LoadMap(const Unimap& map) {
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
    case ConsoleEnding::kKeep: {
      const Unimap& kept = map != nullptr ? *map : adapter_map_;
      if (suspended_) {
        error = Load(adapter_font_, kept);
      } else if (kept != adapter_map_) {
        error = LoadMap(kept);
      }
      break;
    }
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
