#include "fontfile/code_page_font.h"

#include <algorithm>
#include <unordered_map>

namespace fontfile {
namespace {

constexpr int kPageSize = 256;

UnicodeNames NamesOfByte(const platform::CodePage& page, int byte) {
  UnicodeNames names;
  for (const char32_t code_point : page.Names(static_cast<uint8_t>(byte))) names.emplace_back(1, code_point);
  return names;
}

// The first glyph of each single code point the font names.
std::unordered_map<char32_t, int> GlyphsByCodePoint(const BitmapFont& font) {
  std::unordered_map<char32_t, int> glyphs;
  glyphs.reserve(font.names.size() * 2);
  for (size_t glyph = 0; glyph < font.names.size(); ++glyph) {
    for (const UnicodeName& name : font.names[glyph]) {
      if (name.size() == 1) glyphs.emplace(name[0], static_cast<int>(glyph));
    }
  }
  return glyphs;
}

// A BDF's header goes with the glyphs chosen from it, and each glyph's
// STARTCHAR name, encoding and SWIDTH with it, so that a BDF written of them
// keeps its FONT name, properties and comments.
void KeepBdfDetails(const BitmapFont& font, const std::vector<int>& sources, BitmapFont& chosen) {
  const BdfDetails& from = font.bdf;
  const auto count = static_cast<size_t>(font.Count());
  if (!from.present || from.glyph_names.size() != count || from.encodings.size() != count ||
      from.swidths.size() != count) {
    return;
  }
  BdfDetails& to = chosen.bdf;
  to.present = true;
  to.header_lines = from.header_lines;
  to.charset = from.charset;
  for (const int source : sources) {
    const bool found = source >= 0;
    const auto index = static_cast<size_t>(source);
    to.glyph_names.push_back(found ? from.glyph_names[index] : std::string());
    to.encodings.push_back(found ? from.encodings[index] : -1);
    to.swidths.push_back(found ? from.swidths[index] : std::string());
  }
}

}  // namespace

void GiveCodePageTable(BitmapFont& font, const platform::CodePage& page) {
  const int count = font.Count();
  font.names.assign(static_cast<size_t>(count), {});
  for (int position = 0; position < std::min(count, kPageSize); ++position) {
    font.names[static_cast<size_t>(position)] = NamesOfByte(page, position);
  }
  font.has_table = true;
}

BitmapFont ChooseGlyphs(const BitmapFont& font, const platform::CodePage& page, int& left_out) {
  BitmapFont chosen = BlankFont(font.width, font.height, kPageSize);
  chosen.descent = font.descent;
  chosen.comment = font.comment;
  chosen.has_comment = font.has_comment;
  const std::unordered_map<char32_t, int> glyphs = GlyphsByCodePoint(font);
  std::vector<bool> taken(static_cast<size_t>(font.Count()), false);
  std::vector<int> sources(kPageSize, -1);
  const size_t glyph_bytes = static_cast<size_t>(font.GlyphBytes());
  for (int position = 0; position < kPageSize; ++position) {
    for (const char32_t code_point : page.Names(static_cast<uint8_t>(position))) {
      const auto found = glyphs.find(code_point);
      if (found == glyphs.end()) continue;
      std::copy_n(font.Glyph(found->second), glyph_bytes, chosen.Glyph(position));
      taken[static_cast<size_t>(found->second)] = true;
      sources[static_cast<size_t>(position)] = found->second;
      break;
    }
  }
  left_out = static_cast<int>(std::count(taken.begin(), taken.end(), false));
  GiveCodePageTable(chosen, page);
  KeepBdfDetails(font, sources, chosen);
  return chosen;
}

}  // namespace fontfile
