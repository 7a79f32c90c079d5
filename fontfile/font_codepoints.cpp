#include "fontfile/font_codepoints.h"

#include "platform/codepage/cp866.h"

namespace fontfile {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace

char32_t GlyphCodePoint(uint8_t position) {
  return position == 0 ? kReplacementCharacter : platform::Cp866ToUnicode(position);
}

int GlyphPosition(char32_t code_point) {
  if (code_point == kReplacementCharacter) return 0;
  if (code_point < 0x20 || code_point == 0x7F) return -1;
  return platform::UnicodeToCp866(code_point, -1);
}

}  // namespace fontfile
