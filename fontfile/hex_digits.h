#pragma once
// Bytes as two upper-case hex digits, as the text formats write glyph rows.

#include <cstdint>
#include <string>

namespace fontfile {

inline void AppendHexByte(std::string& out, uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace fontfile
