#include "platform/terminal/glyph_texts.h"

#include <locale.h>
#include <wchar.h>

#include <vector>

namespace platform {
namespace {

// Whether a code point takes exactly one cell of a terminal: a printable
// character that is neither wide nor zero-width. glibc's width table says so
// under a UTF-8 locale (C.UTF-8 is built into glibc), whatever the
// program's own locale; without one nothing beyond ASCII is taken.
bool TakesOneCell(char32_t code_point) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return code_point >= 0x20 && code_point < 0x7F;
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  uselocale(before);
  return width == 1;
}

}  // namespace

GlyphTexts::GlyphTexts(const TerminalCharset& charset, const GlyphMeanings& meanings) {
  std::vector<char32_t> wanted;
  std::vector<int> positions;
  for (size_t code = 0; code < meanings.size() && code < texts_.size(); ++code) {
    if (meanings[code].empty() || !TakesOneCell(meanings[code].front())) continue;
    wanted.push_back(meanings[code].front());
    positions.push_back(static_cast<int>(code));
  }
  const std::vector<std::string> encoded = charset.Encode(wanted);
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i].empty()) continue;
    const auto code = static_cast<size_t>(positions[i]);
    texts_[code] = encoded[i];
    meant_[code] = true;
  }
  for (size_t code = 0; code < texts_.size(); ++code) {
    if (!meant_[code]) charset.AppendGlyph(texts_[code], static_cast<uint8_t>(code & 0xFF));
  }
}

}  // namespace platform
