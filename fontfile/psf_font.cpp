#include "fontfile/psf_font.h"

#include <algorithm>

#include "fontfile/font_codepoints.h"
#include "platform/codepage/cp866.h"

namespace fontfile {
namespace {

constexpr std::string_view kPsf1Magic = "\x36\x04";
constexpr std::string_view kPsf2Magic = "\x72\xB5\x4A\x86";

constexpr int kPsf1HeaderBytes = 4;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint8_t kPsf1MaxMode = 0x05;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr int64_t kPsf2HeaderBytes = 32;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

constexpr int kGlyphs = 256;
constexpr int kWidth = 8;
constexpr int kHeight = 16;

uint32_t Word(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return value;
}

std::string CutShort(int64_t needed, size_t length) {
  return "The PSF file is cut short: its font needs " + std::to_string(needed) + " bytes, the file has " +
         std::to_string(length) + ".";
}

std::string TrailingBytes(size_t extra) {
  return "The PSF file has " + std::to_string(extra) + " bytes after its font.";
}

const std::string kTableOverruns = "The PSF file's Unicode table runs past the end of the file.";

// The end of a PSF1 table of count entries starting at offset, or 0 when it
// runs past the end of the bytes.
size_t Psf1TableEnd(std::string_view bytes, size_t offset, int count) {
  for (int glyph = 0; glyph < count; ++glyph) {
    for (;;) {
      if (offset + 2 > bytes.size()) return 0;
      const auto value = static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
      offset += 2;
      if (value == kPsf1Separator) break;
    }
  }
  return offset;
}

// The end of a PSF2 table as above (0 when it runs past the end), or broken
// when a code point in it is not well-formed UTF-8.
struct TableEnd {
  size_t end = 0;
  bool broken = false;
};

TableEnd Psf2TableEnd(std::string_view bytes, size_t offset, int64_t count) {
  for (int64_t glyph = 0; glyph < count; ++glyph) {
    for (;;) {
      if (offset >= bytes.size()) return {};
      const auto byte = static_cast<uint8_t>(bytes[offset]);
      if (byte == kPsf2Separator) {
        ++offset;
        break;
      }
      if (byte == kPsf2SequenceStart) {
        ++offset;
        continue;
      }
      const platform::Utf8Step step = platform::DecodeUtf8(bytes.substr(offset));
      if (step.bytes == 0) return {};
      if (step.bytes < 0) return {0, true};
      offset += static_cast<size_t>(step.bytes);
    }
  }
  return {offset, false};
}

// The glyphs from offset, once the whole file is known to be one font of 256
// glyphs of 8x16 ending at end.
ForeignFont Glyphs(std::string_view bytes, size_t offset, size_t end) {
  if (end != bytes.size()) return Refusal(TrailingBytes(bytes.size() - end));
  ForeignFont font;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), font.glyphs.size(), font.glyphs.begin());
  return font;
}

ForeignFont ReadPsf1(std::string_view bytes) {
  if (bytes.size() < kPsf1HeaderBytes) return Refusal(CutShort(kPsf1HeaderBytes, bytes.size()));
  const auto mode = static_cast<uint8_t>(bytes[2]);
  const auto height = static_cast<uint8_t>(bytes[3]);
  if (mode > kPsf1MaxMode) {
    return Refusal("The PSF file has mode " + std::to_string(mode) + "; PSF1 knows modes 0 to 5.");
  }
  const int count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  if (count != kGlyphs || height != kHeight) return Refusal(SizeRefusal(count, kWidth, height));
  const size_t glyphs_end = kPsf1HeaderBytes + static_cast<size_t>(count) * height;
  if (bytes.size() < glyphs_end) return Refusal(CutShort(static_cast<int64_t>(glyphs_end), bytes.size()));
  size_t end = glyphs_end;
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0) {
    end = Psf1TableEnd(bytes, glyphs_end, count);
    if (end == 0) return Refusal(kTableOverruns);
  }
  return Glyphs(bytes, kPsf1HeaderBytes, end);
}

ForeignFont ReadPsf2(std::string_view bytes) {
  if (bytes.size() < kPsf2HeaderBytes) return Refusal(CutShort(kPsf2HeaderBytes, bytes.size()));
  const uint32_t version = Word(bytes, 4);
  const uint32_t header_size = Word(bytes, 8);
  const uint32_t flags = Word(bytes, 12);
  const uint32_t count = Word(bytes, 16);
  const uint32_t glyph_bytes = Word(bytes, 20);
  const uint32_t height = Word(bytes, 24);
  const uint32_t width = Word(bytes, 28);
  if (version != 0) {
    return Refusal("The PSF2 file has version " + std::to_string(version) + "; only version 0 exists.");
  }
  if (header_size < kPsf2HeaderBytes) {
    return Refusal("The PSF2 file's header claims " + std::to_string(header_size) +
                   " bytes; a PSF2 header has at least 32.");
  }
  if (static_cast<uint64_t>(glyph_bytes) != static_cast<uint64_t>(height) * ((uint64_t{width} + 7) / 8)) {
    return Refusal("The PSF2 file's glyphs of " + std::to_string(width) + "x" + std::to_string(height) +
                   " cannot take " + std::to_string(glyph_bytes) + " bytes each.");
  }
  if (count != kGlyphs || width != kWidth || height != kHeight) {
    return Refusal(SizeRefusal(count, width, height));
  }
  const size_t glyphs_end = header_size + static_cast<size_t>(count) * glyph_bytes;
  if (bytes.size() < glyphs_end) return Refusal(CutShort(static_cast<int64_t>(glyphs_end), bytes.size()));
  size_t end = glyphs_end;
  if ((flags & kPsf2HasTable) != 0) {
    const TableEnd table = Psf2TableEnd(bytes, glyphs_end, count);
    if (table.broken) return Refusal("The PSF2 file's Unicode table holds broken UTF-8.");
    if (table.end == 0) return Refusal(kTableOverruns);
    end = table.end;
  }
  return Glyphs(bytes, header_size, end);
}

void AppendWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string GlyphBytes(const FontImage& glyphs) {
  return {reinterpret_cast<const char*>(glyphs.data()), glyphs.size()};
}

}  // namespace

bool IsPsf1(std::string_view bytes) { return bytes.starts_with(kPsf1Magic); }
bool IsPsf2(std::string_view bytes) { return bytes.starts_with(kPsf2Magic); }

ForeignFont ReadPsf(std::string_view bytes) { return IsPsf2(bytes) ? ReadPsf2(bytes) : ReadPsf1(bytes); }

std::string WritePsf1(const FontImage& glyphs) {
  std::string out(kPsf1Magic);
  out += static_cast<char>(kPsf1ModeHasTable);
  out += static_cast<char>(kHeight);
  out += GlyphBytes(glyphs);
  for (int position = 0; position < kGlyphs; ++position) {
    const char32_t code_point = GlyphCodePoint(static_cast<uint8_t>(position));
    for (const uint32_t value : {static_cast<uint32_t>(code_point), uint32_t{kPsf1Separator}}) {
      out += static_cast<char>(value & 0xFF);
      out += static_cast<char>(value >> 8);
    }
  }
  return out;
}

std::string WritePsf2(const FontImage& glyphs) {
  std::string out(kPsf2Magic);
  for (const uint32_t word : {0u, static_cast<uint32_t>(kPsf2HeaderBytes), kPsf2HasTable,
                              static_cast<uint32_t>(kGlyphs), static_cast<uint32_t>(kHeight),
                              static_cast<uint32_t>(kHeight), static_cast<uint32_t>(kWidth)}) {
    AppendWord(out, word);
  }
  out += GlyphBytes(glyphs);
  for (int position = 0; position < kGlyphs; ++position) {
    platform::AppendUtf8(out, GlyphCodePoint(static_cast<uint8_t>(position)));
    out += static_cast<char>(kPsf2Separator);
  }
  return out;
}

}  // namespace fontfile
