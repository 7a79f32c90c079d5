#pragma once
// The character set the terminal's text is in, as the locale names it: the
// DOS glyphs are sent in it, and typed characters read from it. UTF-8, any
// single-byte set iconv knows (KOI8-R, code page 866 itself, ...), or plain
// ASCII, where each DOS glyph is sent as the ASCII character closest to it.
// A glyph the set has no character for is sent as that ASCII character too,
// and no glyph is ever sent as a control byte (C0, DEL or C1).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/cp866.h"

namespace platform {

class TerminalCharset {
 public:
  // UTF-8.
  TerminalCharset();
  // The set iconv knows by this name; plain ASCII when it knows none.
  static TerminalCharset ForCodeset(std::string_view codeset);
  // The set of a locale's characters. A locale this machine lacks is still
  // read by its name's codeset part (ru_RU.KOI8-R); an empty name is "C".
  static TerminalCharset ForLocale(const std::string& locale);
  // The set of the locale the environment chooses for characters (LC_ALL,
  // LC_CTYPE, LANG: TerminalSettings::locale).
  static TerminalCharset OfLocale();

  bool IsUtf8() const { return utf8_; }
  const std::string& Name() const { return name_; }

  // Appends the bytes that show the DOS glyph of a code page 866 byte.
  void AppendGlyph(std::string& out, uint8_t byte) const { out += glyphs_[byte]; }
  // The bytes of each code point in the set; empty for one it cannot say, or
  // says only with a control byte.
  std::vector<std::string> Encode(const std::vector<char32_t>& code_points) const;
  // The character at the front of text: its code point (0 for one the set
  // cannot say) and its length, 0 when text holds only the start of one, a
  // negative length for broken bytes.
  Utf8Step DecodeCharacter(std::string_view text) const;

 private:
  std::string name_ = "UTF-8";
  bool utf8_ = true;
  std::array<std::string, 256> glyphs_;
  std::array<char32_t, 128> high_{};  // the bytes 80h-FFh of a single-byte set
};

// The ASCII character that stands in for a DOS glyph.
char ClosestAscii(uint8_t byte);

}  // namespace platform
