#include "platform/machine/installed_font.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/state_file.h"
#include "platform/dos/state_folder.h"
#include "platform/machine/vga.h"

namespace platform {
namespace {

// The file holds the font packed at its height. The 8x16 font of 256 glyphs
// is its 4096 bytes alone; any other is followed by two bytes, its height and
// its count in blocks of 256, so no length can be taken for another shape.
constexpr size_t kShapeBytes = 2;
constexpr size_t kLargestFile = static_cast<size_t>(kMaxGlyphCount) * kMaxGlyphHeight + kShapeBytes;

struct InstalledShape {
  std::vector<uint8_t> glyphs;
  int count = kGlyphCount;
  int height = kGlyphHeight;
};

InstalledShape font_at_start;

InstalledShape ShapeOf(const Vga& vga) { return {InstalledGlyphs(vga), vga.glyph_count, vga.glyph_height}; }

bool Same(const InstalledShape& a, const InstalledShape& b) {
  return a.count == b.count && a.height == b.height && a.glyphs == b.glyphs;
}

bool ParseShape(std::vector<uint8_t> bytes, InstalledShape& shape) {
  if (bytes.size() == static_cast<size_t>(kFontBytes)) {
    shape = {std::move(bytes), kGlyphCount, kGlyphHeight};
    return true;
  }
  if (bytes.size() < kShapeBytes) return false;
  const int height = bytes[bytes.size() - 2];
  const int count = bytes[bytes.size() - 1] * kGlyphCount;
  const bool known =
      height >= 1 && height <= kMaxGlyphHeight && (count == kGlyphCount || count == kMaxGlyphCount);
  if (!known || bytes.size() != static_cast<size_t>(count * height) + kShapeBytes) return false;
  bytes.resize(bytes.size() - kShapeBytes);
  shape = {std::move(bytes), count, height};
  return true;
}

bool ReadWhole(const std::string& path, InstalledShape& shape) {
  const std::optional<std::string> bytes = ReadStateFile(path, kLargestFile);
  return bytes && ParseShape({bytes->begin(), bytes->end()}, shape);
}

std::string FileBytes(const InstalledShape& shape) {
  std::string bytes(shape.glyphs.begin(), shape.glyphs.end());
  if (shape.count != kGlyphCount || shape.height != kGlyphHeight) {
    bytes += static_cast<char>(shape.height);
    bytes += static_cast<char>(shape.count / kGlyphCount);
  }
  return bytes;
}

}  // namespace

std::string InstalledFontPath() { return StateFilePath("installed-font.bin"); }

// Loaded as through the BIOS, so that a font of another height comes with
// the cursor the BIOS gives cells of that height, as when it was installed.
void LoadInstalledFont() {
  InstalledShape shape;
  if (!ReadWhole(InstalledFontPath(), shape))
    shape = {{RomFont().begin(), RomFont().end()}, kGlyphCount, kGlyphHeight};
  BiosLoadUserFont(shape.glyphs.data(), shape.count, 0, shape.height);
  font_at_start = ShapeOf(TheVga());
}

std::string SaveInstalledFont() {
  const Vga& vga = TheVga();
  const InstalledShape font = ShapeOf(vga);
  if (Same(font, font_at_start)) return "";
  const std::string path = InstalledFontPath();
  if (path.empty()) return PrepareStateDirectory();
  if (HoldsFont(vga, RomFont())) return RemoveStateFile(path);
  return WriteStateFile(path, FileBytes(font));
}

}  // namespace platform
