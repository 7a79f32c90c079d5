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

// The capital letter for a small one (Latin a-z, Cyrillic а-я and ё); every
// other byte is its own. The one letter-case table of both programs: text and
// file names are compared through it.
uint8_t Cp866UpperCase(uint8_t byte);

// A name in UTF-8 made fit for comparison without regard to letter case: each
// letter that code page 866 has becomes its capital, every other character
// stays, and a byte that is no UTF-8 becomes a value no character has.
std::u32string FoldedName(std::string_view text);

// UTF-8 text that outside input (a file name, a setting) brought, made safe to
// show on a terminal or in a title: the controls 0-31 and 127 become the
// pictures code page 866 shows for them, a C1 control and a byte that is no
// UTF-8 become U+FFFD; the rest stays.
std::string ShowableUtf8(std::string_view text);

// Decodes one UTF-8 character from the front of text: the code point and the
// number of bytes it took, 0 when text holds only the start of a character,
// or a negative count for a broken sequence of that many bytes.
struct Utf8Step {
  char32_t code_point;
  int bytes;
};
Utf8Step DecodeUtf8(std::string_view text);

}  // namespace platform
