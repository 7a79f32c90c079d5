// The hex reader: any bytes are read or refused with a line, and their first
// 48 bytes are judged as a file's beginning without reading past them; a font
// that is read is one hex holds, and written as hex is taken for hex and reads
// back to the same glyph for every code point.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/text_fonts.h"
#include "fuzz/fuzz_support.h"

namespace {

// Each code point's glyph rows.
std::map<char32_t, std::vector<uint8_t>> GlyphsByCode(const fontfile::BitmapFont& font) {
  std::map<char32_t, std::vector<uint8_t>> glyphs;
  for (int i = 0; i < font.Count(); ++i) {
    const uint8_t* rows = font.Glyph(i);
    glyphs[font.names[static_cast<size_t>(i)].front().front()].assign(rows, rows + font.GlyphBytes());
  }
  return glyphs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fontfile::IsHex(bytes.substr(0, 48));
  const fontfile::FontRead read = fontfile::ReadHex(bytes);
  if (read.Refused()) return 0;
  const fontfile::BitmapFont& font = read.font;
  fuzzing::Require(
      fontfile::FitsHex(font) && font.has_table && font.names.size() == static_cast<size_t>(font.Count()),
      "a font read from hex is one hex holds, every glyph named");
  const std::string written = fontfile::WriteHex(font);
  fuzzing::Require(fontfile::IsHex(written), "written hex is taken for hex");
  const fontfile::FontRead again = fontfile::ReadHex(written);
  fuzzing::Require(
      !again.Refused() && again.font.width == font.width && GlyphsByCode(again.font) == GlyphsByCode(font),
      "written hex reads back to the same glyphs");
  return 0;
}
