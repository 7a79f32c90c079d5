#pragma once
// Hex digits as the text formats (BDF, Unifont hex) write and read glyph
// rows: a byte as two upper-case digits, a digit of either case as its value.

#include <cstdint>
#include <string>

namespace fontfile {

inline void AppendHexByte(std::string& out, uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The value of a hex digit, -1 for any other character.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace fontfile
