#pragma once
// How line mode writes a row on a terminal: the attribute's colours and each
// glyph in the terminal's character set. The terminal room provides it
// (terminal/terminal_line_text.h); a program installs its factory at start.
// Without one, and wherever standard output is no terminal, rows go out as
// UTF-8 without colours.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class LineText {
 public:
  virtual ~LineText() = default;
  // Appends what sets the attribute's colours.
  virtual void AppendColours(std::string& out, uint8_t attribute) const = 0;
  // Appends what brings back the terminal's default colours.
  virtual void AppendColoursReset(std::string& out) const = 0;
  // Appends the bytes that show the DOS glyph of a code page 866 byte.
  virtual void AppendGlyph(std::string& out, uint8_t byte) const = 0;
};

// Made each time the display starts, for the terminal standard output is.
using LineTextFactory = std::unique_ptr<LineText> (*)();
void InstallLineText(LineTextFactory factory);

}  // namespace platform
