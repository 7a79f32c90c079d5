#include "screens/glyph_clipboard.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "fontfile/bitmap_font.h"
#include "platform/dos/state_file.h"
#include "screens/editor_state.h"

namespace screens {
namespace {

// The file: the glyphs' height, their count (two bytes, low first), then the
// glyphs at that height.
constexpr size_t kHeadBytes = 3;
constexpr size_t kLargestFile =
    kHeadBytes + static_cast<size_t>(fontfile::kMaxFontGlyphs) * fontfile::kMaxFontHeight;

ClipboardGlyphs clipboard;
bool read = false;

std::string ClipboardPath() { return platform::StateFilePath("clipboard.bin"); }

std::optional<ClipboardGlyphs> Parse(const std::string& bytes) {
  if (bytes.size() < kHeadBytes) return std::nullopt;
  const int height = static_cast<uint8_t>(bytes[0]);
  const int count = static_cast<uint8_t>(bytes[1]) | static_cast<uint8_t>(bytes[2]) << 8;
  const bool fits = height >= 1 && height <= fontfile::kMaxFontHeight && count >= 1 &&
                    count <= fontfile::kMaxFontGlyphs &&
                    bytes.size() == kHeadBytes + static_cast<size_t>(height) * static_cast<size_t>(count);
  if (!fits) return std::nullopt;
  return ClipboardGlyphs{height, {bytes.begin() + kHeadBytes, bytes.end()}};
}

std::string FileBytes(const ClipboardGlyphs& glyphs) {
  const int count = glyphs.Count();
  std::string bytes = {static_cast<char>(glyphs.height), static_cast<char>(count & 0xFF),
                       static_cast<char>(count >> 8)};
  bytes.append(glyphs.bits.begin(), glyphs.bits.end());
  return bytes;
}

}  // namespace

void CopyGlyphs(int first, int count) {
  const size_t glyph_bytes = static_cast<size_t>(FontImage.GlyphBytes());
  const uint8_t* from = FontImage.Glyph(first);
  CopyGlyphBits(FontImage.height, {from, from + glyph_bytes * static_cast<size_t>(count)});
}

void CopyGlyphBits(int height, std::vector<uint8_t> bits) {
  clipboard = {height, std::move(bits)};
  read = true;
  const std::string path = ClipboardPath();
  if (!path.empty()) platform::WriteStateFile(path, FileBytes(clipboard));
}

const ClipboardGlyphs& Clipboard() {
  if (!read) {
    const std::optional<std::string> bytes = platform::ReadStateFile(ClipboardPath(), kLargestFile);
    std::optional<ClipboardGlyphs> kept = bytes ? Parse(*bytes) : std::nullopt;
    clipboard = kept ? std::move(*kept) : ClipboardGlyphs{};
    read = true;
  }
  return clipboard;
}

void FitClipboardGlyph(int index, int height, uint8_t* out) {
  const ClipboardGlyphs& glyphs = Clipboard();
  const int lines = std::min(height, glyphs.height);
  const auto first = glyphs.bits.begin() + static_cast<long>(index) * glyphs.height;
  std::copy_n(first, lines, out);
  std::fill(out + lines, out + height, 0);
}

void ForgetClipboard() {
  clipboard = {};
  read = false;
}

}  // namespace screens
