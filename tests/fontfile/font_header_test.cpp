#include "fontfile/font_header.h"

#include <gtest/gtest.h>

#include <string>

namespace fontfile {
namespace {

// The first 47 bytes of every native file: the length byte 2Eh (a full stop
// when shown as text), the signature and its 1Ah.
const std::string kHeaderText = std::string(".Quorvantel Software corp. DOS Text mode font.") + '\x1A';

std::string AsText(const FontFileHeader& header, size_t count) {
  return {reinterpret_cast<const char*>(header.data()), count};
}

TEST(FontHeaderTest, MadeHeaderCarriesTheSignatureAndIsRecognised) {
  const FontFileHeader header = MakeFontFileHeader();
  EXPECT_EQ(header[0], 46);
  EXPECT_EQ(AsText(header, 47), kHeaderText);
  EXPECT_TRUE(IsFontFileHeader(header));
}

struct DamageCase {
  const char* what;
  size_t offset;
  uint8_t value;
};

const DamageCase kDamages[] = {
    {"length byte 47", 0, 47},
    {"length byte 45", 0, 45},
    {"length byte 0", 0, 0},
    {"first letter lower case", 1, 'q'},
    {"one letter of DOS lower case", 28, 'o'},
    {"a blank made a full stop", 11, '.'},
    {"the last full stop changed", 45, ','},
    {"the 1Ah end mark changed", 46, 0x00},
};

TEST(FontHeaderTest, DamagedHeadersAreNotRecognised) {
  for (const DamageCase& damage : kDamages) {
    FontFileHeader header = MakeFontFileHeader();
    header[damage.offset] = damage.value;
    EXPECT_FALSE(IsFontFileHeader(header)) << damage.what;
  }
}

TEST(FontHeaderTest, EverySignatureByteTakesPart) {
  for (size_t offset = 1; offset <= 46; ++offset) {
    FontFileHeader header = MakeFontFileHeader();
    header[offset] ^= 0x01;
    EXPECT_FALSE(IsFontFileHeader(header)) << "byte " << offset;
  }
}

TEST(FontHeaderTest, ReservedByteMayHoldAnyValue) {
  for (int value = 0; value < 256; ++value) {
    FontFileHeader header = MakeFontFileHeader();
    header[47] = static_cast<uint8_t>(value);
    EXPECT_TRUE(IsFontFileHeader(header)) << "reserved byte " << value;
  }
}

}  // namespace
}  // namespace fontfile
