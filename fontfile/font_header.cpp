#include "fontfile/font_header.h"

#include <algorithm>
#include <string_view>

#include "toolkit/strings.h"

namespace fontfile {
namespace {

constexpr uint8_t kHeaderLength = 46;
// The signature "Quorvantel Software corp. DOS Text mode font." and its 1Ah,
// each byte combined with the header key: it is held only this way.
constexpr uint8_t kHeaderKey = 0xA7;
constexpr uint8_t kHeaderReference[kHeaderLength] = {
    0xF6, 0xD2, 0xC8, 0xD5, 0xD1, 0xC6, 0xC9, 0xD3, 0xC2, 0xCB, 0x87, 0xF4, 0xC8, 0xC1, 0xD3, 0xD0,
    0xC6, 0xD5, 0xC2, 0x87, 0xC4, 0xC8, 0xD5, 0xD7, 0x89, 0x87, 0xE3, 0xE8, 0xF4, 0x87, 0xF3, 0xC2,
    0xDF, 0xD3, 0x87, 0xCA, 0xC8, 0xC3, 0xC2, 0x87, 0xC1, 0xC8, 0xC9, 0xD3, 0x89, 0xBD};
// No reader looks at the last byte of the header.
constexpr uint8_t kReservedByte = 0;

std::string_view Reference() { return {reinterpret_cast<const char*>(kHeaderReference), kHeaderLength}; }

}  // namespace

FontFileHeader MakeFontFileHeader() {
  FontFileHeader header{};
  header[0] = kHeaderLength;
  const platform::String signature = toolkit::ScrambleText(Reference(), kHeaderKey);
  std::copy_n(signature.View().begin(), kHeaderLength, header.begin() + 1);
  header[kHeaderBytes - 1] = kReservedByte;
  return header;
}

bool IsFontFileHeader(const FontFileHeader& header) {
  if (header[0] != kHeaderLength) return false;
  const std::string_view text(reinterpret_cast<const char*>(header.data() + 1), kHeaderLength);
  return toolkit::ScrambleText(text, kHeaderKey) == Reference();
}

}  // namespace fontfile
