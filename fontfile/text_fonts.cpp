#include "fontfile/text_fonts.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "fontfile/hex_digits.h"

namespace fontfile {
namespace {

constexpr int kHexHeight = 16;
constexpr int kNarrowDigits = 32;  // 16 rows of 8 pixels
constexpr int kWideDigits = 64;    // 16 rows of 16 pixels
constexpr size_t kFewestCodeDigits = 4;
constexpr size_t kMostCodeDigits = 6;
constexpr char32_t kLastCodePoint = 0x10FFFF;
// Unifont's planes 0 and 1 together hold fewer; the bound keeps a font read
// from any file within a few dozen megabytes.
constexpr int kMostHexGlyphs = 1 << 17;
// Unifont's glyphs leave 2 rows below the baseline.
constexpr int kHexDescent = 2;

constexpr int kCArrayGlyphs = 256;

const char kCArrayHead[] =
    "/* A text-mode font: 256 glyphs of 8x16 pixels, as a VGA's character generator\n"
    " * takes it: 16 bytes a glyph, the top scan line first, bit 7 the leftmost\n"
    " * pixel. Each row of the array is one glyph: its position and the Unicode\n"
    " * character it stands for. */\n"
    "static const unsigned char font_8x16[4096] = {\n";

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

// One line of a hex file taken apart; digits empty when the line is no glyph.
struct HexLine {
  char32_t code_point = 0;
  std::string_view digits;
};

// "CODE:DIGITS" with 4 to 6 digits of code and any number of glyph digits
// (the caller judges their count), else a line with no digits.
HexLine SplitLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon < kFewestCodeDigits || colon > kMostCodeDigits) return {};
  const std::string_view code = line.substr(0, colon);
  const std::string_view digits = line.substr(colon + 1);
  if (!AllHex(code) || digits.empty() || !AllHex(digits)) return {};
  HexLine split;
  for (const char c : code) split.code_point = split.code_point * 16 + static_cast<char32_t>(HexDigit(c));
  split.digits = digits;
  return split;
}

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string CodeName(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

std::string LineRefusal(int line, const std::string& what) {
  return "Line " + std::to_string(line) + " of the hex file " + what;
}

// Calls glyph(line number, split line) for each line that is not empty, in
// order, until it gives a refusal; gives that refusal or an empty one.
template <typename EachGlyph>
std::string ForEachLine(std::string_view bytes, EachGlyph glyph) {
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const size_t end = bytes.find('\n');
    const std::string_view line = WithoutCarriageReturn(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty()) continue;
    const HexLine split = SplitLine(line);
    if (split.digits.empty()) {
      return LineRefusal(number,
                         "is no glyph: a glyph's line is its code point in 4 to 6 hex digits, a colon "
                         "and the glyph's rows in hex digits.");
    }
    if (split.code_point > kLastCodePoint) {
      return LineRefusal(number,
                         "gives " + CodeName(split.code_point) + ", past the last code point U+10FFFF.");
    }
    if (split.digits.size() != kNarrowDigits && split.digits.size() != kWideDigits) {
      return LineRefusal(number, "holds a glyph of " + std::to_string(split.digits.size()) +
                                     " hex digits; only glyphs of 32 (8x16) and 64 (16x16) are read.");
    }
    std::string refusal = glyph(number, split);
    if (!refusal.empty()) return refusal;
  }
  return {};
}

// Puts a glyph's digits into the font's glyph; an 8-wide glyph of a 16-wide
// font fills the left byte of each row.
void PutGlyph(std::string_view digits, BitmapFont& font, int index) {
  uint8_t* rows = font.Glyph(index);
  const size_t row_digits = digits.size() / kHexHeight;
  for (size_t row = 0; row < kHexHeight; ++row) {
    for (size_t i = 0; i < row_digits; i += 2) {
      const size_t at = row * row_digits + i;
      rows[row * static_cast<size_t>(font.RowBytes()) + i / 2] =
          static_cast<uint8_t>(HexDigit(digits[at]) << 4 | HexDigit(digits[at + 1]));
    }
  }
}

// The count of glyph digits of bytes that begin a glyph's line (cut off in
// the code, after the colon or in the glyph's digits), or -1 when they do not.
int DigitsBegun(std::string_view bytes) {
  const size_t colon = bytes.find(':');
  if (colon == std::string_view::npos) return bytes.size() <= kMostCodeDigits && AllHex(bytes) ? 0 : -1;
  const std::string_view digits = bytes.substr(colon + 1);
  if (colon < kFewestCodeDigits || colon > kMostCodeDigits || !AllHex(bytes.substr(0, colon))) return -1;
  if (digits.size() > kWideDigits || !AllHex(digits)) return -1;
  return static_cast<int>(digits.size());
}

}  // namespace

bool IsHex(std::string_view first_bytes) {
  first_bytes = first_bytes.substr(0, first_bytes.find('\0'));
  bool glyph_seen = false;
  while (!first_bytes.empty()) {
    const size_t end = first_bytes.find('\n');
    if (end == std::string_view::npos) {
      const int digits = DigitsBegun(WithoutCarriageReturn(first_bytes));
      return digits >= 0 && (glyph_seen || digits >= kNarrowDigits);
    }
    const HexLine split = SplitLine(WithoutCarriageReturn(first_bytes.substr(0, end)));
    if (split.digits.size() != kNarrowDigits && split.digits.size() != kWideDigits) return false;
    glyph_seen = true;
    first_bytes.remove_prefix(end + 1);
  }
  return glyph_seen;
}

FontRead ReadHex(std::string_view bytes) {
  // A first pass judges every line and finds the font's width and count; the
  // second fills the font.
  int count = 0;
  bool wide = false;
  std::vector<bool> given(kLastCodePoint + 1);
  std::string refusal = ForEachLine(bytes, [&](int number, const HexLine& line) -> std::string {
    if (given[line.code_point])
      return LineRefusal(number, "gives " + CodeName(line.code_point) + " a second glyph.");
    if (count == kMostHexGlyphs)
      return "The hex file holds more than " + std::to_string(kMostHexGlyphs) + " glyphs.";
    given[line.code_point] = true;
    wide = wide || line.digits.size() == kWideDigits;
    ++count;
    return {};
  });
  if (!refusal.empty()) return Refused(std::move(refusal));
  if (count == 0) return Refused("The hex file holds no glyph.");
  FontRead read;
  read.font = BlankFont(wide ? 16 : 8, kHexHeight, count);
  read.font.descent = kHexDescent;
  read.font.has_table = true;
  read.font.names.reserve(static_cast<size_t>(count));
  ForEachLine(bytes, [&](int, const HexLine& line) -> std::string {
    PutGlyph(line.digits, read.font, static_cast<int>(read.font.names.size()));
    read.font.names.push_back({UnicodeName(1, line.code_point)});
    return {};
  });
  return read;
}

void NarrowToHalfWidth(BitmapFont& font) {
  if (font.width != 16) return;
  for (size_t at = 1; at < font.bits.size(); at += 2) {
    if (font.bits[at] != 0) return;
  }
  for (size_t at = 0; at < font.bits.size() / 2; ++at) font.bits[at] = font.bits[at * 2];
  font.bits.resize(font.bits.size() / 2);
  font.width = 8;
}

bool FitsHex(const BitmapFont& font) {
  return font.height == kHexHeight && (font.width == 8 || font.width == 16);
}

std::string WriteHex(const BitmapFont& font) {
  std::vector<std::pair<char32_t, int>> lines;
  for (int glyph = 0; glyph < static_cast<int>(font.names.size()) && glyph < font.Count(); ++glyph) {
    for (const UnicodeName& name : font.names[static_cast<size_t>(glyph)]) {
      if (name.size() == 1) lines.emplace_back(name[0], glyph);
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              lines.end());
  std::string out;
  out.reserve(lines.size() * static_cast<size_t>(8 + 2 * font.GlyphBytes()));
  char code[16];
  for (const auto& [code_point, glyph] : lines) {
    std::snprintf(code, sizeof code, "%04X:", static_cast<unsigned>(code_point));
    out += code;
    const uint8_t* rows = font.Glyph(glyph);
    for (int i = 0; i < font.GlyphBytes(); ++i) AppendHexByte(out, rows[i]);
    out += '\n';
  }
  return out;
}

std::string WriteCArray(const BitmapFont& font) {
  std::string out = kCArrayHead;
  out.reserve(kCArrayGlyphs * 120);
  char text[32];
  for (int position = 0; position < kCArrayGlyphs; ++position) {
    std::snprintf(text, sizeof text, "    /* %02Xh", static_cast<unsigned>(position));
    out += text;
    if (font.has_table && !font.names[static_cast<size_t>(position)].empty()) {
      for (const char32_t code_point : font.names[static_cast<size_t>(position)].front()) {
        out += " " + CodeName(code_point);
      }
    }
    out += " */";
    const uint8_t* rows = font.Glyph(position);
    for (int row = 0; row < font.GlyphBytes(); ++row) {
      out += " 0x";
      AppendHexByte(out, rows[row]);
      out += ',';
    }
    out += '\n';
  }
  out += "};\n";
  return out;
}

}  // namespace fontfile
