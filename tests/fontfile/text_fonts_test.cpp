// Unifont's hex read and written in memory: 8- and 16-wide glyphs, the lines
// refused with their numbers, the beginnings of files taken for hex or not,
// Unifont's own file read whole; and the C array.

#include "fontfile/text_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace fontfile {
namespace {

const std::string kNarrowA = "0041:0000000018242442427E424242420000\n";
const std::string kWideAi = "3042:00000000000000000000000000000000000000000000000000000000FFFF0000\n";

std::string Rows(const BitmapFont& font, int glyph) {
  return std::string(reinterpret_cast<const char*>(font.Glyph(glyph)),
                     static_cast<size_t>(font.GlyphBytes()));
}

TEST(HexReadTest, NarrowGlyphsMakeAnEightWideFontNamedByCodePoint) {
  const FontRead read = ReadHex(kNarrowA + "0410:00000000FF00000000000000000000AA\n");
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_EQ(read.font.width, 8);
  EXPECT_EQ(read.font.height, 16);
  EXPECT_EQ(read.font.descent, 2);
  ASSERT_EQ(read.font.Count(), 2);
  ASSERT_TRUE(read.font.has_table);
  EXPECT_EQ(read.font.names[0], UnicodeNames{U"A"});
  EXPECT_EQ(read.font.names[1], UnicodeNames{U"\x0410"});
  EXPECT_EQ(Rows(read.font, 0), std::string("\0\0\0\0\x18\x24\x24\x42\x42\x7E\x42\x42\x42\x42\0\0", 16));
  EXPECT_EQ(static_cast<int>(read.font.Glyph(1)[4]), 0xFF);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(1)[15]), 0xAA);
}

TEST(HexReadTest, OneWideGlyphMakesTheFontSixteenWideWithNarrowOnesOnTheLeft) {
  const FontRead read = ReadHex(kNarrowA + kWideAi);
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_EQ(read.font.width, 16);
  ASSERT_EQ(read.font.Count(), 2);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(0)[2 * 5]), 0x24);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(0)[2 * 5 + 1]), 0);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(1)[2 * 14]), 0xFF);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(1)[2 * 14 + 1]), 0xFF);
  EXPECT_EQ(read.font.names[1], UnicodeNames{U"\x3042"});
}

TEST(HexReadTest, TakesLowerCaseCrLfBlankLinesAndSixDigitCodes) {
  const FontRead read =
      ReadHex("\n01f600:0000000018242442427e424242420000\r\n\r\n10FFFF:" + std::string(32, 'f'));
  ASSERT_FALSE(read.Refused()) << read.refusal;
  ASSERT_EQ(read.font.Count(), 2);
  EXPECT_EQ(read.font.names[0], UnicodeNames{U"\U0001F600"});
  EXPECT_EQ(read.font.names[1], UnicodeNames{U"\U0010FFFF"});
  EXPECT_EQ(static_cast<int>(read.font.Glyph(0)[9]), 0x7E);
  EXPECT_EQ(static_cast<int>(read.font.Glyph(1)[15]), 0xFF);
}

struct RefusalCase {
  const char* name;
  std::string input;
  std::string refusal;
};

const std::string kNoGlyph =
    "is no glyph: a glyph's line is its code point in 4 to 6 hex digits, a colon and the glyph's rows in hex "
    "digits.";

const RefusalCase kRefusals[] = {
    {"Empty", "", "The hex file holds no glyph."},
    {"BlankLinesOnly", "\n\r\n\n", "The hex file holds no glyph."},
    {"NoColon", kNarrowA + "0042 0000\n", "Line 2 of the hex file " + kNoGlyph},
    {"ThreeCodeDigits", "041:" + std::string(32, '0'), "Line 1 of the hex file " + kNoGlyph},
    {"SevenCodeDigits", "0000041:" + std::string(32, '0'), "Line 1 of the hex file " + kNoGlyph},
    {"NotHex", "0041:" + std::string(31, '0') + "G", "Line 1 of the hex file " + kNoGlyph},
    {"NoDigits", "0041:\n", "Line 1 of the hex file " + kNoGlyph},
    {"Comment", "# Unifont\n" + kNarrowA, "Line 1 of the hex file " + kNoGlyph},
    {"TrailingBlank", "0041:" + std::string(32, '0') + " ", "Line 1 of the hex file " + kNoGlyph},
    {"FortyDigits", kNarrowA + "\n0042:" + std::string(40, '0'),
     "Line 3 of the hex file holds a glyph of 40 hex digits; only glyphs of 32 (8x16) and 64 (16x16) are "
     "read."},
    {"WiderThanSixteen", "0041:" + std::string(96, '0'),
     "Line 1 of the hex file holds a glyph of 96 hex digits; only glyphs of 32 (8x16) and 64 (16x16) are "
     "read."},
    {"PastUnicode", "110000:" + std::string(32, '0'),
     "Line 1 of the hex file gives U+110000, past the last code point U+10FFFF."},
    {"CodeGivenTwice", kNarrowA + kWideAi + "0041:" + std::string(32, '1'),
     "Line 3 of the hex file gives U+0041 a second glyph."},
};

class HexRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HexRefusalTest, RefusesWithTheLine) {
  EXPECT_EQ(ReadHex(GetParam().input).refusal, GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(Refusals, HexRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(HexReadTest, RefusesMoreGlyphsThanItsBound) {
  std::string many;
  char code[16];
  for (int i = 0; i <= (1 << 17); ++i) {
    std::snprintf(code, sizeof code, "%05X:", i);
    many += code + std::string(32, '0') + "\n";
  }
  EXPECT_EQ(ReadHex(many).refusal, "The hex file holds more than 131072 glyphs.");
}

struct BeginningCase {
  const char* name;
  std::string bytes;
  bool hex;
};

const BeginningCase kBeginnings[] = {
    {"UnifontsFirstBytes",
     std::string("0000:AAAA00018000000180004A51EA505A51C99E0001800000018000000180005555\n").substr(0, 48),
     true},
    {"NarrowLinesCutInTheCode", (kNarrowA + kNarrowA).substr(0, 40), true},
    {"NarrowLinesCutAtTheColon", (kNarrowA + "0042:").substr(0, 43), true},
    {"OneLineAndZeros", kNarrowA + std::string(10, '\0'), true},
    {"CrLf", "0041:" + std::string(32, '0') + "\r\n0042:0", true},
    {"TooFewDigitsSeen", "0041:0000000018242442", false},
    {"ShortWholeLine", "0041:00000000\n0042:" + std::string(32, '0'), false},
    {"FortyDigitLine", "0041:" + std::string(40, '0') + "\n", false},
    {"SecondLineNoHex", kNarrowA + "hello", false},
    {"BareFont", std::string(48, '\0'), false},
    {"BareFontOfDigits", std::string(48, '0'), false},
    {"PsfFont", "\x36\x04\x02\x10" + std::string(44, '\0'), false},
    {"Bdf", "STARTFONT 2.1\nFONT -misc-fixed-medium-r-normal--16", false},
    {"LeadingBlankLine", "\n" + kNarrowA, false},
};

class HexBeginningTest : public ::testing::TestWithParam<BeginningCase> {};

TEST_P(HexBeginningTest, IsTakenForHexOnlyByItsLines) { EXPECT_EQ(IsHex(GetParam().bytes), GetParam().hex); }

INSTANTIATE_TEST_SUITE_P(Beginnings, HexBeginningTest, ::testing::ValuesIn(kBeginnings),
                         [](const ::testing::TestParamInfo<BeginningCase>& test) {
                           return std::string(test.param.name);
                         });

BitmapFont FontWithNames(int width, std::vector<UnicodeNames> names) {
  BitmapFont font = BlankFont(width, 16, static_cast<int>(names.size()));
  for (int i = 0; i < font.Count(); ++i) {
    for (int b = 0; b < font.GlyphBytes(); ++b) font.Glyph(i)[b] = static_cast<uint8_t>(0x11 * (i + 1) + b);
  }
  font.names = std::move(names);
  font.has_table = true;
  return font;
}

std::string Digits(const BitmapFont& font, int glyph) {
  std::string digits;
  char pair[3];
  for (int b = 0; b < font.GlyphBytes(); ++b) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(font.Glyph(glyph)[b]));
    digits += pair;
  }
  return digits;
}

// Lines in order of code point, one for each single code point; a code point
// two glyphs stand for with the first glyph; sequences and unnamed glyphs
// have no line.
TEST(HexWriteTest, WritesEverySingleCodePointOnceInOrder) {
  const BitmapFont font =
      FontWithNames(8, {{U"\x25BA", U"\x25B6"}, {U"B", U"A\x0301"}, {}, {U"A", U"\x25BA"}, {U"\U0001F600"}});
  const std::string expected = "0041:" + Digits(font, 3) + "\n0042:" + Digits(font, 1) +
                               "\n25B6:" + Digits(font, 0) + "\n25BA:" + Digits(font, 0) +
                               "\n1F600:" + Digits(font, 4) + "\n";
  EXPECT_EQ(WriteHex(font), expected);
}

TEST(HexWriteTest, WideFontsReadBackAsTheyWere) {
  const BitmapFont font = FontWithNames(16, {{U"A"}, {U"\x3042"}});
  const std::string hex = WriteHex(font);
  EXPECT_EQ(hex.find('\n'), 5u + 64u);
  const FontRead read = ReadHex(hex);
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_EQ(read.font.width, 16);
  EXPECT_EQ(read.font.bits, font.bits);
  EXPECT_EQ(read.font.names, font.names);
}

TEST(HexWriteTest, HoldsSixteenHighFontsOfEightOrSixteen) {
  EXPECT_TRUE(FitsHex(BlankFont(8, 16, 256)));
  EXPECT_TRUE(FitsHex(BlankFont(16, 16, 512)));
  EXPECT_FALSE(FitsHex(BlankFont(8, 14, 256)));
  EXPECT_FALSE(FitsHex(BlankFont(9, 16, 256)));
  EXPECT_FALSE(FitsHex(BlankFont(32, 16, 256)));
}

TEST(HexNarrowTest, ASixteenWideFontOfNarrowGlyphsBecomesEightWide) {
  const FontRead read = ReadHex(kNarrowA + kWideAi);
  ASSERT_FALSE(read.Refused());
  BitmapFont narrow = read.font;
  narrow.bits.resize(static_cast<size_t>(narrow.GlyphBytes()));  // the A alone
  NarrowToHalfWidth(narrow);
  EXPECT_EQ(narrow.width, 8);
  EXPECT_EQ(Rows(narrow, 0), Rows(ReadHex(kNarrowA).font, 0));

  BitmapFont wide = read.font;
  NarrowToHalfWidth(wide);
  EXPECT_EQ(wide.width, 16);
  EXPECT_EQ(wide.bits, read.font.bits);
}

// Unifont's own file: all its glyphs, in bounded time, each as its line.
TEST(HexReadTest, ReadsUnifontWhole) {
  const std::string hex = testing_support::ReadFile("/usr/share/unifont/unifont.hex");
  if (hex.empty()) GTEST_SKIP() << "no /usr/share/unifont/unifont.hex (package unifont)";
  ASSERT_TRUE(IsHex(hex.substr(0, 48)));
  const auto start = std::chrono::steady_clock::now();
  const FontRead read = ReadHex(hex);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(read.font.Count(), std::count(hex.begin(), hex.end(), '\n'));
  EXPECT_EQ(read.font.width, 16);
  // The Cyrillic Ж, 8 wide, in the left half.
  const size_t line = hex.find("\n0416:");
  ASSERT_NE(line, std::string::npos);
  int glyph = -1;
  for (int i = 0; i < read.font.Count() && glyph < 0; ++i) {
    if (read.font.names[static_cast<size_t>(i)] == UnicodeNames{U"\x0416"}) glyph = i;
  }
  ASSERT_GE(glyph, 0);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(read.font.Glyph(glyph)[2 * row],
              std::stoi(hex.substr(line + 6 + 2 * static_cast<size_t>(row), 2), nullptr, 16));
    EXPECT_EQ(read.font.Glyph(glyph)[2 * row + 1], 0);
  }
}

TEST(CArrayTest, WritesEachGlyphWithItsPositionAndCharacter) {
  BitmapFont font = BlankFont(8, 16, 256);
  font.has_table = true;
  font.names.resize(256);
  font.names[0x86] = {U"\x0416", U"\x0417"};
  font.names[0x41] = {U"A\x0301"};
  for (int row = 0; row < 16; ++row) font.Glyph(0x86)[row] = static_cast<uint8_t>(row);
  const std::string array = WriteCArray(font);
  EXPECT_EQ(array.rfind("/* A text-mode font", 0), 0u);
  EXPECT_NE(array.find("static const unsigned char font_8x16[4096] = {\n"), std::string::npos);
  EXPECT_NE(
      array.find(
          "\n    /* 86h U+0416 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, "
          "0x0C, 0x0D, 0x0E, 0x0F,\n"),
      std::string::npos);
  EXPECT_NE(array.find("\n    /* 41h U+0041 U+0301 */ 0x00,"), std::string::npos);
  EXPECT_NE(array.find("\n    /* 00h */ 0x00,"), std::string::npos);
  EXPECT_EQ(std::count(array.begin(), array.end(), '\n'), 5 + 256 + 1);
  EXPECT_EQ(array.substr(array.size() - 3), "};\n");
}

}  // namespace
}  // namespace fontfile
