#pragma once
// Code page 866, the DOS Cyrillic code page, and Unicode. Bytes 0-31 and 127
// map to the graphics a DOS screen shows for them (so glyph 25 is an arrow),
// never to control characters.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point shown for a byte.
char32_t Cp866ToUnicode(uint8_t byte);

// The byte for a code point, or fallback when code page 866 has none.
// Both the graphics of 0-31 and 127 and the ASCII controls map back.
int UnicodeToCp866(char32_t code_point, int fallback = -1);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// Text in code page 866 as UTF-8, each byte shown as its glyph.
std::string Cp866ToUtf8(std::string_view text);

// UTF-8 text as code page 866; characters without a byte (and broken UTF-8)
// become fallback.
std::string Utf8ToCp866(std::string_view text, char fallback = '?');

// Decodes one UTF-8 character from the front of text: the code point and the
// number of bytes it took, 0 when text holds only the start of a character,
// or a negative count for a broken sequence of that many bytes.
struct Utf8Step {
  char32_t code_point;
  int bytes;
};
Utf8Step DecodeUtf8(std::string_view text);

}  // namespace platform
