#include "platform/console/console_font_file.h"

#include <cstring>

#include "platform/codepage/cp866.h"
#include "platform/dos/state_file.h"

namespace platform {
namespace {

constexpr uint8_t kMagic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kHasUnicodeTable = 1;
constexpr uint8_t kEndOfGlyph = 0xFF;
constexpr uint8_t kSequenceStart = 0xFE;
// 512 glyphs of 32 rows and a generous Unicode table.
constexpr size_t kMaxFileBytes = 256 * 1024;

void PutWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t WordAt(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// The code points of one glyph's entry; sequences (several code points for
// one glyph) have no place in the kernel's map and are passed over.
bool DecodeEntry(std::string_view& table, uint16_t position, Unimap& map) {
  bool in_sequence = false;
  while (!table.empty()) {
    const uint8_t lead = static_cast<uint8_t>(table.front());
    if (lead == kEndOfGlyph) {
      table.remove_prefix(1);
      return true;
    }
    if (lead == kSequenceStart) {
      in_sequence = true;
      table.remove_prefix(1);
      continue;
    }
    const Utf8Step step = DecodeUtf8(table);
    if (step.bytes <= 0) return false;
    table.remove_prefix(static_cast<size_t>(step.bytes));
    if (!in_sequence && step.code_point <= 0xFFFF)
      map.push_back({static_cast<uint16_t>(step.code_point), position});
  }
  return false;
}

}  // namespace

std::string ConsoleFontPath() { return StateFilePath("console-font.psf"); }

std::string EncodeConsoleFont(const SavedConsoleFont& saved) {
  const ConsoleFont& font = saved.font;
  std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  PutWord(out, 0);
  PutWord(out, kHeaderSize);
  PutWord(out, kHasUnicodeTable);
  PutWord(out, static_cast<uint32_t>(font.charcount));
  PutWord(out, static_cast<uint32_t>(font.height));
  PutWord(out, static_cast<uint32_t>(font.height));
  PutWord(out, static_cast<uint32_t>(font.width));
  for (int glyph = 0; glyph < font.charcount; ++glyph) {
    out.append(reinterpret_cast<const char*>(font.data.data()) + glyph * ConsoleFont::kRowPitch,
               static_cast<size_t>(font.height));
  }
  for (int glyph = 0; glyph < font.charcount; ++glyph) {
    for (const UnimapPair& pair : saved.map) {
      if (pair.position == glyph) AppendUtf8(out, pair.unicode);
    }
    out += static_cast<char>(kEndOfGlyph);
  }
  return out;
}

std::optional<SavedConsoleFont> DecodeConsoleFont(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxFileBytes || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return std::nullopt;
  // After the magic: version, header size, flags, glyph count, bytes a glyph,
  // height, width.
  uint32_t header[7];
  for (size_t i = 0; i < 7; ++i) header[i] = WordAt(bytes, 4 + 4 * i);
  const auto [version, header_size, flags, count, glyph_bytes, height, width] = header;
  if (version != 0 || header_size != kHeaderSize || (flags & ~kHasUnicodeTable) != 0 ||
      (count != 256 && count != 512) || width != 8 || height < 1 || height > ConsoleFont::kRowPitch ||
      glyph_bytes != height)
    return std::nullopt;
  const size_t glyphs_end = kHeaderSize + static_cast<size_t>(count) * glyph_bytes;
  if (bytes.size() < glyphs_end) return std::nullopt;
  SavedConsoleFont saved;
  saved.font.width = static_cast<int>(width);
  saved.font.height = static_cast<int>(height);
  saved.font.charcount = static_cast<int>(count);
  saved.font.data.assign(ConsoleFont::BytesFor(saved.font.width, saved.font.charcount), 0);
  for (size_t glyph = 0; glyph < count; ++glyph) {
    const std::string_view rows = bytes.substr(kHeaderSize + glyph * glyph_bytes, glyph_bytes);
    std::memcpy(saved.font.data.data() + glyph * ConsoleFont::kRowPitch, rows.data(), rows.size());
  }
  std::string_view table = bytes.substr(glyphs_end);
  if ((flags & kHasUnicodeTable) == 0) return table.empty() ? std::optional(saved) : std::nullopt;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    if (!DecodeEntry(table, static_cast<uint16_t>(glyph), saved.map)) return std::nullopt;
  }
  if (!table.empty()) return std::nullopt;
  return saved;
}

std::optional<SavedConsoleFont> ReadConsoleFont() {
  const std::optional<std::string> bytes = ReadStateFile(ConsoleFontPath(), kMaxFileBytes);
  if (!bytes) return std::nullopt;
  return DecodeConsoleFont(*bytes);
}

bool WriteConsoleFont(const SavedConsoleFont& saved) {
  const std::string path = ConsoleFontPath();
  return !path.empty() && WriteStateFile(path, EncodeConsoleFont(saved)).empty();
}

void RemoveConsoleFont() {
  if (const std::string path = ConsoleFontPath(); !path.empty()) RemoveStateFile(path);
}

}  // namespace platform
