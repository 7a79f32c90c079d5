#pragma once
// What each glyph position of the font in use shows as in the terminal's
// text. Where the font says what a position stands for
// (platform/machine/font_meaning.h), the first character of its list in the
// terminal's character set; else its code page 866 glyph as TerminalCharset
// sends it, a position of the second 256 as its low byte's. A meaning comes
// from a font file, so it is outside input: a character that a terminal cell
// cannot show as one character of the 80-column grid (a control, a surrogate,
// a code point past U+10FFFF or none assigned, a combining mark, a wide
// character) or that the set cannot say falls back to the glyph too.

#include <array>
#include <string>

#include "platform/machine/font_meaning.h"
#include "platform/machine/vga.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {

class GlyphTexts {
 public:
  GlyphTexts(const TerminalCharset& charset, const GlyphMeanings& meanings);

  // Appends the bytes that show position code (0 to 511).
  void Append(std::string& out, int code) const { out += texts_[static_cast<size_t>(code)]; }
  // Whether the position shows as code page 866's byte 0, a blank like the
  // space's.
  bool Blank(int code) const { return (code & 0xFF) == 0 && !meant_[static_cast<size_t>(code)]; }

  friend bool operator==(const GlyphTexts&, const GlyphTexts&) = default;

 private:
  std::array<std::string, kMaxGlyphCount> texts_;
  std::array<bool, kMaxGlyphCount> meant_{};  // shows its meaning
};

}  // namespace platform
