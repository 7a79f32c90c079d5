#include "fontfile/text_fonts.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "fontfile/font_codepoints.h"
#include "fontfile/hex_digits.h"

namespace fontfile {
namespace {

constexpr int kGlyphs = 256;
constexpr int kGlyphBytes = 16;

const char kCArrayHead[] =
    "/* A text-mode font: 256 glyphs of 8x16 pixels for code page 866 (DOS\n"
    " * Cyrillic), as a VGA's character generator takes it: 16 bytes a glyph, the\n"
    " * top scan line first, bit 7 the leftmost pixel. Each row of the array is\n"
    " * one glyph: its position and the Unicode character it stands for. */\n"
    "static const unsigned char font_8x16[4096] = {\n";

}  // namespace

std::string WriteHex(const FontImage& glyphs) {
  std::array<uint8_t, kGlyphs> order{};
  for (int i = 0; i < kGlyphs; ++i) order[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::sort(order.begin(), order.end(),
            [](uint8_t a, uint8_t b) { return GlyphCodePoint(a) < GlyphCodePoint(b); });
  std::string out;
  out.reserve(kGlyphs * 38);
  char digits[8];
  for (const uint8_t position : order) {
    std::snprintf(digits, sizeof digits, "%04X:", static_cast<unsigned>(GlyphCodePoint(position)));
    out += digits;
    for (int row = 0; row < kGlyphBytes; ++row) AppendHexByte(out, glyphs[static_cast<size_t>(position * kGlyphBytes + row)]);
    out += '\n';
  }
  return out;
}

std::string WriteCArray(const FontImage& glyphs) {
  std::string out = kCArrayHead;
  out.reserve(kGlyphs * 120);
  char text[32];
  for (int position = 0; position < kGlyphs; ++position) {
    std::snprintf(text, sizeof text, "    /* %02Xh U+%04X */", static_cast<unsigned>(position),
                  static_cast<unsigned>(GlyphCodePoint(static_cast<uint8_t>(position))));
    out += text;
    for (int row = 0; row < kGlyphBytes; ++row) {
      out += " 0x";
      AppendHexByte(out, glyphs[static_cast<size_t>(position * kGlyphBytes + row)]);
      out += ',';
    }
    out += '\n';
  }
  out += "};\n";
  return out;
}

}  // namespace fontfile
