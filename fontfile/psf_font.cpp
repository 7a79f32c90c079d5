#include "fontfile/psf_font.h"

#include <algorithm>

#include "fontfile/hex_digits.h"
#include "platform/codepage/cp866.h"

namespace fontfile {
namespace {

constexpr std::string_view kPsf1Magic = "\x36\x04";
constexpr std::string_view kPsf2Magic = "\x72\xB5\x4A\x86";

constexpr int kPsf1HeaderBytes = 4;
constexpr int kPsf1Width = 8;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint8_t kPsf1MaxMode = 0x05;
constexpr char32_t kPsf1Separator = 0xFFFF;
constexpr char32_t kPsf1SequenceStart = 0xFFFE;

constexpr int64_t kPsf2HeaderBytes = 32;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

// No console font names this many characters; a table that does is refused
// before its names take more memory than a font should.
constexpr size_t kMaxTableCodePoints = 65536;

uint32_t Word(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return value;
}

std::string CutShort(int64_t needed, size_t length) {
  return "The PSF file is cut short: its font needs " + std::to_string(needed) + " bytes, the file has " +
         std::to_string(length) + ".";
}

std::string TrailingBytes(size_t extra) {
  return "The PSF file has " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " after its font.";
}

std::string CountOutside(int64_t count) {
  return "The PSF2 font has " + std::to_string(count) + " glyphs; fonts of 1 to " +
         std::to_string(kMaxFontGlyphs) + " glyphs convert.";
}

bool Within(int64_t value, int64_t most) { return value >= 1 && value <= most; }

const std::string kTableOverruns = "The PSF file's Unicode table runs past the end of the file.";

// One step through a table: a code point, the mark that starts a sequence,
// the mark that ends a glyph's entry; or where the table goes wrong.
enum class Step { kCodePoint, kSequenceStart, kEntryEnd, kCut, kBrokenUtf8, kSurrogate };

struct TableStep {
  Step step;
  char32_t code_point = 0;
  size_t bytes = 0;
};

TableStep Psf1Step(std::string_view rest) {
  if (rest.size() < 2) return {Step::kCut};
  const auto value =
      static_cast<char32_t>(static_cast<uint8_t>(rest[0]) | static_cast<uint8_t>(rest[1]) << 8);
  if (value == kPsf1Separator) return {Step::kEntryEnd, 0, 2};
  if (value == kPsf1SequenceStart) return {Step::kSequenceStart, 0, 2};
  // Half of a UTF-16 pair stands for no character; PSF2 and the model could
  // not carry it.
  if (value >= 0xD800 && value <= 0xDFFF) return {Step::kSurrogate, value, 2};
  return {Step::kCodePoint, value, 2};
}

TableStep Psf2Step(std::string_view rest) {
  if (rest.empty()) return {Step::kCut};
  const auto byte = static_cast<uint8_t>(rest[0]);
  if (byte == kPsf2Separator) return {Step::kEntryEnd, 0, 1};
  if (byte == kPsf2SequenceStart) return {Step::kSequenceStart, 0, 1};
  const platform::Utf8Step step = platform::DecodeUtf8(rest);
  if (step.bytes == 0) return {Step::kCut};
  if (step.bytes < 0) return {Step::kBrokenUtf8};
  return {Step::kCodePoint, step.code_point, static_cast<size_t>(step.bytes)};
}

std::string StepRefusal(const TableStep& step) {
  switch (step.step) {
    case Step::kCut: return kTableOverruns;
    case Step::kBrokenUtf8: return "The PSF2 file's Unicode table holds broken UTF-8.";
    case Step::kSurrogate: {
      std::string hex;
      AppendHexByte(hex, static_cast<uint8_t>(step.code_point >> 8));
      AppendHexByte(hex, static_cast<uint8_t>(step.code_point & 0xFF));
      return "The PSF file's Unicode table holds U+" + hex + ", half of a UTF-16 pair and no character.";
    }
    default: return {};
  }
}

// Reads the table of count entries at the front of table into names, as kbd
// reads it: code points before any mark are names of their own; a code point
// after a sequence mark starts a new name and those after it, up to the next
// mark, extend that name. Gives the refusal line, or empty with used set to
// the table's length.
std::string ReadTable(std::string_view table, bool psf1, int count, std::vector<UnicodeNames>& names,
                      size_t& used) {
  names.assign(static_cast<size_t>(count), {});
  size_t at = 0;
  size_t code_points = 0;
  for (UnicodeNames& glyph : names) {
    bool sequence_started = false;
    bool in_sequence = false;
    for (;;) {
      const TableStep step = psf1 ? Psf1Step(table.substr(at)) : Psf2Step(table.substr(at));
      if (const std::string refusal = StepRefusal(step); !refusal.empty()) return refusal;
      at += step.bytes;
      if (step.step == Step::kEntryEnd) break;
      if (step.step == Step::kSequenceStart) {
        sequence_started = true;
        continue;
      }
      if (++code_points > kMaxTableCodePoints) {
        return "The PSF file's Unicode table names more than " + std::to_string(kMaxTableCodePoints) +
               " characters; no console font has that many.";
      }
      if (in_sequence && !sequence_started) {
        glyph.back() += step.code_point;
      } else {
        glyph.emplace_back(1, step.code_point);
      }
      in_sequence = in_sequence || sequence_started;
      sequence_started = false;
    }
  }
  used = at;
  return {};
}

// The font whose header says it holds count glyphs of width x height from
// glyphs_at, with a table after them when has_table; the file is long enough
// for the glyphs.
FontRead Font(std::string_view bytes, size_t glyphs_at, int width, int height, int count, bool has_table,
              bool psf1) {
  FontRead read;
  BitmapFont& font = read.font;
  font = BlankFont(width, height, count);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(glyphs_at), font.bits.size(), font.bits.begin());
  size_t end = glyphs_at + font.bits.size();
  if (has_table) {
    size_t used = 0;
    if (std::string refusal = ReadTable(bytes.substr(end), psf1, count, font.names, used); !refusal.empty()) {
      return Refused(std::move(refusal));
    }
    end += used;
    font.has_table = true;
  }
  font.says_no_table = !has_table;
  if (end != bytes.size()) return Refused(TrailingBytes(bytes.size() - end));
  return read;
}

FontRead ReadPsf1(std::string_view bytes) {
  if (bytes.size() < kPsf1HeaderBytes) return Refused(CutShort(kPsf1HeaderBytes, bytes.size()));
  const auto mode = static_cast<uint8_t>(bytes[2]);
  const auto height = static_cast<uint8_t>(bytes[3]);
  if (mode > kPsf1MaxMode) {
    return Refused("The PSF file has mode " + std::to_string(mode) + "; PSF1 knows modes 0 to 5.");
  }
  if (!Within(height, kMaxFontHeight)) return Refused(SizeOutside("PSF", kPsf1Width, height));
  const int count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  const size_t glyphs_end = kPsf1HeaderBytes + static_cast<size_t>(count) * height;
  if (bytes.size() < glyphs_end) return Refused(CutShort(static_cast<int64_t>(glyphs_end), bytes.size()));
  const bool has_table = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
  FontRead read = Font(bytes, kPsf1HeaderBytes, kPsf1Width, height, count, has_table, true);
  read.font.psf.version = 1;
  read.font.psf.psf1_mode = mode;
  return read;
}

FontRead ReadPsf2(std::string_view bytes) {
  if (bytes.size() < kPsf2HeaderBytes) return Refused(CutShort(kPsf2HeaderBytes, bytes.size()));
  const uint32_t version = Word(bytes, 4);
  const uint32_t header_size = Word(bytes, 8);
  const uint32_t flags = Word(bytes, 12);
  const uint32_t count = Word(bytes, 16);
  const uint32_t glyph_bytes = Word(bytes, 20);
  const uint32_t height = Word(bytes, 24);
  const uint32_t width = Word(bytes, 28);
  if (version != 0) {
    return Refused("The PSF2 file has version " + std::to_string(version) + "; only version 0 exists.");
  }
  if (header_size < kPsf2HeaderBytes) {
    return Refused("The PSF2 file's header claims " + std::to_string(header_size) +
                   " bytes; a PSF2 header has at least 32.");
  }
  if (static_cast<uint64_t>(glyph_bytes) != static_cast<uint64_t>(height) * ((uint64_t{width} + 7) / 8)) {
    return Refused("The PSF2 file's glyphs of " + std::to_string(width) + "x" + std::to_string(height) +
                   " cannot take " + std::to_string(glyph_bytes) + " bytes each.");
  }
  if (!Within(width, kMaxFontWidth) || !Within(height, kMaxFontHeight)) {
    return Refused(SizeOutside("PSF2", width, height));
  }
  if (!Within(count, kMaxFontGlyphs)) return Refused(CountOutside(count));
  const uint64_t glyphs_end = uint64_t{header_size} + uint64_t{count} * glyph_bytes;
  if (bytes.size() < glyphs_end) return Refused(CutShort(static_cast<int64_t>(glyphs_end), bytes.size()));
  FontRead read = Font(bytes, header_size, static_cast<int>(width), static_cast<int>(height),
                       static_cast<int>(count), (flags & kPsf2HasTable) != 0, false);
  read.font.psf.version = 2;
  read.font.psf.psf2_flags = flags;
  read.font.psf.psf2_header_rest =
      std::string(bytes.substr(kPsf2HeaderBytes, header_size - kPsf2HeaderBytes));
  return read;
}

bool HasSequence(const BitmapFont& font) {
  return std::any_of(font.names.begin(), font.names.end(), [](const UnicodeNames& names) {
    return std::any_of(names.begin(), names.end(), [](const UnicodeName& name) { return name.size() > 1; });
  });
}

// PSF1's mode: the one read, where it still says what the font holds (a table
// read from a mode 4 file without sequences stays mode 4), else kbd's.
uint8_t Psf1Mode(const BitmapFont& font) {
  uint8_t table = 0;
  if (font.has_table) {
    const auto kept = static_cast<uint8_t>(
        font.psf.version == 1 ? font.psf.psf1_mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences) : 0);
    if (HasSequence(font)) {
      table = kPsf1ModeHasSequences;
    } else {
      table = kept == kPsf1ModeHasTable || kept == kPsf1ModeHasSequences ? kept : kPsf1ModeHasTable;
    }
  }
  return static_cast<uint8_t>(table | (font.Count() == 512 ? kPsf1Mode512 : 0));
}

void AppendWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendPsf1Value(std::string& out, char32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void AppendCodePoint(std::string& out, char32_t code_point, bool psf1) {
  if (psf1) {
    AppendPsf1Value(out, code_point);
  } else {
    platform::AppendUtf8(out, code_point);
  }
}

void AppendMark(std::string& out, bool sequence_start, bool psf1) {
  if (psf1) {
    AppendPsf1Value(out, sequence_start ? kPsf1SequenceStart : kPsf1Separator);
  } else {
    out += static_cast<char>(sequence_start ? kPsf2SequenceStart : kPsf2Separator);
  }
}

// Each glyph's names in their order, a sequence after its mark; a single code
// point after a sequence gets the mark too, or it would be read as part of it.
void AppendTable(std::string& out, const BitmapFont& font, bool psf1) {
  static const UnicodeNames kNoNames;
  for (size_t glyph = 0; glyph < static_cast<size_t>(font.Count()); ++glyph) {
    const UnicodeNames& names = glyph < font.names.size() ? font.names[glyph] : kNoNames;
    bool after_sequence = false;
    for (const UnicodeName& name : names) {
      if (name.empty()) continue;
      if (name.size() > 1 || after_sequence) {
        AppendMark(out, true, psf1);
        after_sequence = true;
      }
      for (const char32_t code_point : name) AppendCodePoint(out, code_point, psf1);
    }
    AppendMark(out, false, psf1);
  }
}

std::string Psf1Header(const BitmapFont& font) {
  std::string out(kPsf1Magic);
  out += static_cast<char>(Psf1Mode(font));
  out += static_cast<char>(font.height);
  return out;
}

std::string Psf2Header(const BitmapFont& font) {
  const bool kept = font.psf.version == 2;
  const std::string_view rest = kept ? std::string_view(font.psf.psf2_header_rest) : std::string_view();
  const uint32_t flags =
      ((kept ? font.psf.psf2_flags : 0) & ~kPsf2HasTable) | (font.has_table ? kPsf2HasTable : 0);
  std::string out(kPsf2Magic);
  for (const uint32_t word :
       {0u, static_cast<uint32_t>(kPsf2HeaderBytes + static_cast<int64_t>(rest.size())), flags,
        static_cast<uint32_t>(font.Count()), static_cast<uint32_t>(font.GlyphBytes()),
        static_cast<uint32_t>(font.height), static_cast<uint32_t>(font.width)}) {
    AppendWord(out, word);
  }
  out += rest;
  return out;
}

}  // namespace

bool IsPsf1(std::string_view bytes) { return bytes.starts_with(kPsf1Magic); }
bool IsPsf2(std::string_view bytes) { return bytes.starts_with(kPsf2Magic); }

FontRead ReadPsf(std::string_view bytes) {
  if (IsPsf1(bytes)) return ReadPsf1(bytes);
  if (IsPsf2(bytes)) return ReadPsf2(bytes);
  return Refused("The file is no PSF font: it starts with neither 36h 04h nor 72h B5h 4Ah 86h.");
}

bool FitsPsf1(const BitmapFont& font) {
  if (font.width != kPsf1Width || (font.Count() != 256 && font.Count() != 512)) return false;
  if (!font.has_table) return true;
  return std::all_of(font.names.begin(), font.names.end(), [](const UnicodeNames& names) {
    return std::all_of(names.begin(), names.end(), [](const UnicodeName& name) {
      return std::all_of(name.begin(), name.end(),
                         [](char32_t code_point) { return code_point < kPsf1SequenceStart; });
    });
  });
}

std::string WritePsf(const BitmapFont& font, int version) {
  const bool psf1 = version == 1;
  std::string out = psf1 ? Psf1Header(font) : Psf2Header(font);
  out.append(reinterpret_cast<const char*>(font.bits.data()), font.bits.size());
  if (font.has_table) AppendTable(out, font, psf1);
  return out;
}

}  // namespace fontfile
