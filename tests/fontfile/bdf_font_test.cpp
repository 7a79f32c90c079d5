// BDF read and written in memory: glyphs placed in the cell by their own
// boxes, named by their Unicode encoding or by their code page's byte,
// several names of one glyph written as several chars and folded back, a BDF
// written back with its own header, damaged or unconvertible files refused
// with a line; and the X11 fonts Debian installs (through pcf2bdf) and its
// console fonts (through BDF) read with what they hold.

#include "fontfile/bdf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "fontfile/code_page_font.h"
#include "fontfile/psf_font.h"
#include "platform/compression/gzip.h"
#include "tests/support/program_run.h"

namespace fontfile {
namespace {

namespace fs = std::filesystem;

UnicodeName U(char32_t code_point) { return UnicodeName(1, code_point); }

const std::string kUnicode =
    "FONT_ASCENT 12\nFONT_DESCENT 4\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n";

std::string Glyph(int encoding, const std::string& box, const std::string& rows, int width = 8,
                  const std::string& name = "g") {
  return "STARTCHAR " + name + "\nENCODING " + std::to_string(encoding) + "\nDWIDTH " +
         std::to_string(width) + " 0\nBBX " + box + "\nBITMAP\n" + rows + "ENDCHAR\n";
}

// A glyph of 8x16 with one row set, named.
std::string Named(const std::string& name, int encoding, const std::string& row) {
  return Glyph(encoding, "8 1 0 0", row + "\n", 8, name);
}

std::string Font(const std::string& glyphs, const std::string& properties = kUnicode,
                 const std::string& bounds = "8 16 0 -4") {
  return "STARTFONT 2.1\nFONTBOUNDINGBOX " + bounds + "\nSTARTPROPERTIES 4\n" + properties +
         "ENDPROPERTIES\nCHARS 1\n" + glyphs + "ENDFONT\n";
}

std::string GlyphOf(const BitmapFont& font, int glyph) {
  return {font.Glyph(glyph), font.Glyph(glyph) + font.GlyphBytes()};
}

std::string Rows(std::initializer_list<int> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each glyph's names as a written BDF gives them back: its single characters
// first, then its sequences.
std::vector<UnicodeNames> WrittenOrder(const BitmapFont& font) {
  std::vector<UnicodeNames> all;
  for (const UnicodeNames& names : font.names) {
    UnicodeNames ordered;
    std::copy_if(names.begin(), names.end(), std::back_inserter(ordered),
                 [](const auto& n) { return n.size() == 1; });
    std::copy_if(names.begin(), names.end(), std::back_inserter(ordered),
                 [](const auto& n) { return n.size() > 1; });
    all.push_back(ordered);
  }
  return all;
}

// The font's bits with those right of each row's last pixel cleared: no one
// draws them, a PSF may carry noise there, and BDF carries none.
std::vector<uint8_t> DrawnBits(const BitmapFont& font) {
  std::vector<uint8_t> bits = font.bits;
  const auto mask = static_cast<uint8_t>(0xFF00 >> (font.width - (font.RowBytes() - 1) * 8));
  const auto row_bytes = static_cast<size_t>(font.RowBytes());
  for (size_t last = row_bytes - 1; last < bits.size(); last += row_bytes) {
    bits[last] = static_cast<uint8_t>(bits[last] & mask);
  }
  return bits;
}

void ExpectSameGlyphs(const BitmapFont& read, const BitmapFont& original) {
  EXPECT_EQ(read.width, original.width);
  EXPECT_EQ(read.height, original.height);
  EXPECT_EQ(read.Count(), original.Count());
  EXPECT_TRUE(read.bits == DrawnBits(original));
  EXPECT_EQ(read.has_table, original.has_table);
  EXPECT_EQ(WrittenOrder(read), WrittenOrder(original));
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

// ---- Reading

TEST(BdfReadTest, UnicodeGlyphsComeInFileOrderWhereTheirBoxesPutThem) {
  // Ж: 3 rows of 2 pixels, 1 from the left, its foot 2 below the baseline
  // (cell rows 13 to 15); U+2302 right at the top; a space without pixels;
  // U+FFFD in the bottom right corner.
  const FontRead read =
      ReadBdf(Font(Glyph(0x416, "2 3 1 -4", "60\n40\nC0\n") + Glyph(0x2302, "8 1 0 11", "FF\n") +
                   Glyph(0x20, "0 0 0 0", "") + Glyph(0xFFFD, "1 1 7 -4", "80\n")));
  ASSERT_EQ(read.refusal, "");
  const BitmapFont& font = read.font;
  ASSERT_EQ(font.Count(), 4);
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 16);
  EXPECT_EQ(font.descent, 4);
  EXPECT_EQ(GlyphOf(font, 0), std::string(13, '\0') + Rows({0x20, 0x20, 0x60}));
  EXPECT_EQ(GlyphOf(font, 1), Rows({0xFF}) + std::string(15, '\0'));
  EXPECT_EQ(GlyphOf(font, 2), std::string(16, '\0'));
  EXPECT_EQ(GlyphOf(font, 3), std::string(15, '\0') + Rows({0x01}));
  EXPECT_TRUE(font.has_table);
  EXPECT_EQ(font.names, (std::vector<UnicodeNames>{{U(0x416)}, {U(0x2302)}, {U(0x20)}, {U(0xFFFD)}}));
  EXPECT_FALSE(font.has_comment);
  EXPECT_TRUE(font.bdf.present);
  EXPECT_EQ(font.bdf.charset, "ISO10646-1");
  EXPECT_EQ(font.bdf.encodings, (std::vector<int>{0x416, 0x2302, 0x20, 0xFFFD}));
}

TEST(BdfReadTest, WideCellsTakeTwoBytesARowAndTheCellComesFromTheBoxWithoutProperties) {
  const FontRead read = ReadBdf(Font(Glyph(0x41, "12 1 0 0", "FFF0\n", 12), "", "12 20 0 -5"));
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(read.font.width, 12);
  EXPECT_EQ(read.font.height, 20);
  EXPECT_EQ(read.font.descent, 5);
  // No charset: 256 positions without names, the glyph at its encoding, on
  // the baseline 5 rows above the foot.
  ASSERT_EQ(read.font.Count(), 256);
  EXPECT_FALSE(read.font.has_table);
  EXPECT_EQ(GlyphOf(read.font, 0x41), std::string(28, '\0') + Rows({0xFF, 0xF0}) + std::string(10, '\0'));
}

TEST(BdfReadTest, CommentsAreTenLinesOfSeventyAtMostAndCrLfIsALineEnd) {
  std::string comments;
  for (int i = 0; i < 12; ++i)
    comments += "COMMENT line " + std::to_string(i) + " " + std::string(80, 'y') + "\r\n";
  const std::string bdf = "COMMENT Ж before STARTFONT\r\nSTARTFONT 2.1\r\n" + comments +
                          "FONTBOUNDINGBOX 8 16 0 -4\r\nCHARS 0\r\nENDFONT\r\n";
  EXPECT_TRUE(IsBdf(bdf));
  const FontRead read = ReadBdf(bdf);
  ASSERT_EQ(read.refusal, "");
  EXPECT_TRUE(read.font.has_comment);
  EXPECT_EQ(read.font.comment[0].View(), "\x86 before STARTFONT");
  EXPECT_EQ(read.font.comment[1].View(), "line 0 " + std::string(63, 'y'));
  EXPECT_EQ(read.font.comment[9].View(), "line 8 " + std::string(63, 'y'));
  EXPECT_EQ(read.font.bdf.header_lines.front(), "COMMENT Ж before STARTFONT");
  EXPECT_EQ(read.font.bdf.header_lines.back(), "FONTBOUNDINGBOX 8 16 0 -4");
}

struct CharsetCase {
  const char* name;
  std::string properties;
  int byte;            // the encoding of the one glyph given
  char32_t character;  // what that byte stands for in the charset
  char32_t letter_a;   // what byte 61h stands for, given no glyph
};

const std::string kAscent = "FONT_ASCENT 12\nFONT_DESCENT 4\n";

const CharsetCase kCharsets[] = {
    {"Latin1", kAscent + "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\n", 0xE9, 0xE9, 'a'},
    {"Cyrillic", kAscent + "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"5\"\n", 0xB0, 0x410, 'a'},
    {"Koi8r", kAscent + "CHARSET_REGISTRY \"KOI8\"\nCHARSET_ENCODING \"R\"\n", 0xC1, 0x430, 'a'},
    {"MicrosoftCp1251", kAscent + "CHARSET_REGISTRY \"Microsoft\"\nCHARSET_ENCODING \"CP1251\"\n", 0xC0,
     0x410, 'a'},
    {"IbmCp437", kAscent + "CHARSET_REGISTRY \"IBM\"\nCHARSET_ENCODING \"CP437\"\n", 0x82, 0xE9, 'a'},
};

class BdfCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

// An 8-bit font: 256 positions, each named by the code page, the glyph at its
// byte, one beyond 255 left out; written back with its charset, its glyph at
// the same encoding and no char for the positions it had none for.
TEST_P(BdfCharsetTest, GlyphsStandAtTheirByteNamedByTheCodePage) {
  const CharsetCase& c = GetParam();
  const FontRead read = ReadBdf(Font(Named("mine", c.byte, "81") + Named("beyond", 300, "FF"), c.properties));
  ASSERT_EQ(read.refusal, "");
  const BitmapFont& font = read.font;
  ASSERT_EQ(font.Count(), 256);
  ASSERT_TRUE(font.has_table);
  EXPECT_EQ(font.names[static_cast<size_t>(c.byte)].front(), U(c.character));
  EXPECT_EQ(font.names[0x61].front(), U(c.letter_a));
  EXPECT_EQ(GlyphOf(font, c.byte), std::string(11, '\0') + Rows({0x81}) + std::string(4, '\0'));
  EXPECT_EQ(std::count(font.bits.begin(), font.bits.end(), 0), 256 * 16 - 1);

  const std::string written = WriteBdf(font);
  EXPECT_NE(written.find("\nSTARTCHAR mine\nENCODING " + std::to_string(c.byte) + "\n"), std::string::npos);
  EXPECT_NE(written.find("\nCHARS 1\n"), std::string::npos);
  EXPECT_NE(written.find(c.properties), std::string::npos);
  const FontRead again = ReadBdf(written);
  ASSERT_EQ(again.refusal, "");
  ExpectSameGlyphs(again.font, font);
  EXPECT_EQ(again.font.bdf.charset, font.bdf.charset);
}

INSTANTIATE_TEST_SUITE_P(Charsets, BdfCharsetTest, ::testing::ValuesIn(kCharsets), CaseName<CharsetCase>);

// ---- Several names of one glyph

struct FoldCase {
  const char* name;
  std::string glyphs;
  std::vector<UnicodeNames> names;  // one list a glyph read
};

const UnicodeName kARing = {0x41, 0x30A};

const FoldCase kFolds[] = {
    {"FurtherName", Named("A", 0x41, "18") + Named("A.1", 0x391, "18"), {{U(0x41), U(0x391)}}},
    {"TwoFurtherNames",
     Named("A", 0x41, "18") + Named("A.1", 0x391, "18") + Named("A.2", 0x410, "18"),
     {{U(0x41), U(0x391), U(0x410)}}},
    {"FurtherSequence", Named("A", 0x41, "18") + Named("A.1.uni0041_030A", -1, "18"), {{U(0x41), kARing}}},
    {"SequenceAlone", Named("uni0041_030A", -1, "18"), {{kARing}}},
    {"OtherBitmap", Named("A", 0x41, "18") + Named("A.1", 0x391, "3C"), {{U(0x41)}, {U(0x391)}}},
    {"NoDigits", Named("A", 0x41, "18") + Named("A.alt", 0x391, "18"), {{U(0x41)}, {U(0x391)}}},
    {"NotTheGlyphBefore",
     Named("A", 0x41, "18") + Named("B", 0x42, "3C") + Named("A.1", 0x391, "18"),
     {{U(0x41)}, {U(0x42)}, {U(0x391)}}},
    {"NothingToName", Named("A", 0x41, "18") + Named("A.1", -1, "18"), {{U(0x41)}, {}}},
    {"OneCharacterIsNoSequence", Named("uni0041", -1, "18") + Named("C", 0x43, "18"), {{}, {U(0x43)}}},
    // Carriage returns before a line's end are part of its end, so a name
    // written back with a further name after it still reads as that name.
    {"CarriageReturnsEndTheName",
     Named("A\r\r", 0x41, "18") + Named("A.1\r", 0x391, "18"),
     {{U(0x41), U(0x391)}}},
    {"BlanksAndCarriageReturnsEndTheName",
     Named("A\r \r", 0x41, "18") + Named("A.1 \r", 0x391, "18"),
     {{U(0x41), U(0x391)}}},
};

class BdfFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(BdfFoldTest, ReadsAndWritesBack) {
  const FontRead read = ReadBdf(Font(GetParam().glyphs));
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(read.font.names, GetParam().names);
  const FontRead again = ReadBdf(WriteBdf(read.font));
  ASSERT_EQ(again.refusal, "");
  ExpectSameGlyphs(again.font, read.font);
}

INSTANTIATE_TEST_SUITE_P(Chars, BdfFoldTest, ::testing::ValuesIn(kFolds), CaseName<FoldCase>);

// ---- Refusals

struct RefusalCase {
  const char* name;
  std::string bdf;
  std::string refusal;
};

std::string ManyGlyphs(int count) {
  std::string glyphs;
  for (int i = 0; i < count; ++i) {
    glyphs += "STARTCHAR g\nENCODING " + std::to_string(i) + "\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n";
  }
  return glyphs;
}

// Chars that are further names of the glyph "A" before them.
std::string ManyAliases(int count) {
  std::string glyphs;
  for (int i = 1; i <= count; ++i) glyphs += Named("A." + std::to_string(i), 0x42, "00");
  return glyphs;
}

const std::string kWellFormed = Font(Glyph(0x41, "8 1 0 0", "FF\n"));

const RefusalCase kRefusals[] = {
    {"ThirtyThreeHigh", Font("", "FONT_ASCENT 29\nFONT_DESCENT 4\n"),
     "The BDF font's glyphs are 8x33; fonts of up to 32x32 pixels convert."},
    {"ThirtyThreeWide", Font("", "", "33 16 0 -4"),
     "The BDF font's glyphs are 33x16; fonts of up to 32x32 pixels convert."},
    {"NoColumns", Font("", "", "0 16 0 -4"),
     "The BDF font's glyphs are 0x16; fonts of up to 32x32 pixels convert."},
    {"BaselineAboveTheCell", Font("", "FONT_ASCENT -1\nFONT_DESCENT 17\n"),
     "The BDF font's baseline lies outside its cell of 8x16 (FONT_DESCENT 17)."},
    {"Proportional", Font(Glyph(0x41, "8 1 0 0", "FF\n") + Glyph(0x69, "3 1 0 0", "E0\n", 3)),
     "The BDF font is proportional: encoding 105 is 3 pixels wide, its cell 8."},
    {"UnknownCharset", Font("", kAscent + "CHARSET_REGISTRY \"JISX0208.1983\"\nCHARSET_ENCODING \"0\"\n"),
     "The BDF font's charset \"JISX0208.1983-0\" is no 8-bit code page known here."},
    {"NoUnicodeGlyphs", Font(""), "The BDF font has no glyphs."},
    {"TooManyGlyphs", Font(ManyGlyphs(kMaxBdfGlyphs + 1)),
     "The BDF font has more than 65536 glyphs; fonts of up to 65536 convert."},
    {"TooManyChars", Font(Named("A", 0x41, "00") + ManyAliases(2 * kMaxBdfGlyphs)),
     "The BDF font has more than 131072 chars; no console font has that many."},
    {"HeaderTooLong",
     "STARTFONT 2.1\n" + std::string(65536, '\n') + "FONTBOUNDINGBOX 8 16 0 -4\nCHARS 0\nENDFONT\n",
     "The BDF file's header has more than 65536 lines."},
    {"RightOfTheCell", Font(Glyph(0x41, "8 1 1 0", "01\n")),
     "The glyph of encoding 65 reaches outside the 8x16 cell."},
    {"AboveTheCell", Font(Glyph(0x41, "8 1 0 12", "80\n")),
     "The glyph of encoding 65 reaches outside the 8x16 cell."},
    {"NotHex", Font(Glyph(0x41, "8 1 0 0", "G0\n")),
     "The BDF file is damaged at line 15: \"G0\" is not hex."},
    {"ShortRow", Font(Glyph(0x41, "16 1 0 0", "FF\n")),
     "The BDF file is damaged at line 15: the bitmap row is shorter than its BBX."},
    {"BadNumber", Font(Glyph(0x41, "8 1 0 zero", "FF\n")),
     "The BDF file is damaged at line 13: \"zero\" is not a number."},
    {"HugeNumber", Font(Glyph(0x41, "8 99999999 0 0", "FF\n")),
     "The BDF file is damaged at line 13: \"99999999\" is not a number."},
    {"NegativeBox", Font(Glyph(0x41, "8 -1 0 0", "")),
     "The BDF file is damaged at line 13: a BBX cannot be of negative size."},
    {"HugeBoxCutShort", Font(Glyph(0x41, "2000000 2000000 0 0", "")),
     "The BDF file is damaged at line 15: the bitmap row is shorter than its BBX."},
    {"NoEndFont", kWellFormed.substr(0, kWellFormed.size() - 8),
     "The BDF file is damaged at line 16: the file ends before ENDFONT."},
    {"NoStartFont", "COMMENT x\nFONTBOUNDINGBOX 8 16 0 -4\n",
     "The BDF file is damaged at line 2: no STARTFONT."},
    {"NoCell", "STARTFONT 2.1\nCHARS 0\nENDFONT\n", "The BDF file is damaged at line 2: no FONTBOUNDINGBOX."},
    {"NoChars", "STARTFONT 2.1\nFONTBOUNDINGBOX 8 16 0 -4\nSTARTCHAR g\n",
     "The BDF file is damaged at line 3: no CHARS before the glyphs."},
    {"GlyphWithoutEndChar",
     Font("STARTCHAR g\nENCODING 65\nDWIDTH 8 0\nBBX 8 1 0 0\nBITMAP\nFF\nSTARTCHAR h\n"),
     "The BDF file is damaged at line 16: a glyph without ENDCHAR."},
    {"GlyphWithoutBitmap", Font("STARTCHAR g\nENCODING 65\nENDCHAR\n"),
     "The BDF file is damaged at line 12: a glyph without ENCODING, BBX or BITMAP."},
};

class BdfRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BdfRefusalTest, SaysWhy) { EXPECT_EQ(ReadBdf(GetParam().bdf).refusal, GetParam().refusal); }

INSTANTIATE_TEST_SUITE_P(Files, BdfRefusalTest, ::testing::ValuesIn(kRefusals), CaseName<RefusalCase>);

// ---- Writing

// The 256 glyphs of 8x16 with code page 866's characters, as the native
// font is.
BitmapFont Cp866Font() {
  BitmapFont font = BlankFont(8, 16, 256);
  for (size_t i = 0; i < font.bits.size(); ++i) font.bits[i] = static_cast<uint8_t>(i * 37 + 11);
  GiveCodePageTable(font, platform::DefaultCodePage());
  return font;
}

TEST(BdfWriteTest, AFontOfNoBdfGetsTheHeaderThatThePeersTake) {
  const std::string bdf = WriteBdf(Cp866Font());
  EXPECT_TRUE(bdf.starts_with(
      "STARTFONT 2.1\n"
      "FONT -Quorvantel-Tulka-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
      "SIZE 16 75 75\n"
      "FONTBOUNDINGBOX 8 16 0 -4\n"
      "STARTPROPERTIES 6\n"
      "FONT_ASCENT 12\nFONT_DESCENT 4\nAVERAGE_WIDTH 80\n"
      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nDEFAULT_CHAR 65533\n"
      "ENDPROPERTIES\n"
      "CHARS 276\n"  // a char for each of code page 866's characters

      "STARTCHAR uniFFFD\nENCODING 65533\nSWIDTH 480 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n0B\n30\n"));
  EXPECT_NE(bdf.find("STARTCHAR uni0416\nENCODING 1046\n"), std::string::npos);
  EXPECT_TRUE(bdf.ends_with("ENDCHAR\nENDFONT\n"));
}

TEST(BdfWriteTest, TheCommentIsWrittenAndReadBack) {
  BitmapFont font = Cp866Font();
  font.comment[0].Assign("First line");
  font.comment[2].Assign(std::string("\x86\x80 and ") + std::string(57, 'x'));  // ЖА, 70 characters
  const std::string bdf = WriteBdf(font);
  EXPECT_TRUE(bdf.starts_with("STARTFONT 2.1\nCOMMENT First line\nCOMMENT\nCOMMENT ЖА and xxx"));
  const FontRead read = ReadBdf(bdf);
  ASSERT_EQ(read.refusal, "");
  ExpectSameGlyphs(read.font, font);
  EXPECT_TRUE(read.font.has_comment);
  for (int i = 0; i < kCommentLines; ++i) EXPECT_EQ(read.font.comment[i].View(), font.comment[i].View()) << i;
}

// Byte 0 shows as a blank and is written as one, so it is read as one: the
// comment reads back the same from the file written.
TEST(BdfReadTest, AZeroByteInACommentIsABlank) {
  const FontRead read = ReadBdf(std::string("STARTFONT 2.1\nCOMMENT a\0b\n", 26) +
                                "FONTBOUNDINGBOX 8 16 0 -4\nCHARS 0\nENDFONT\n");
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(read.font.comment[0].View(), "a b");
  EXPECT_EQ(ReadBdf(WriteBdf(read.font)).font.comment[0].View(), "a b");
}

// A BDF read and written back with its comment as given: COMMENT lines as
// they were when the comment says what they say (trailing blanks aside),
// else the comment in place of the first ten of them.
struct KeptCommentCase {
  const char* name;
  std::string before_glyphs;       // the file's lines after STARTFONT up to FONTBOUNDINGBOX
  std::vector<std::string> lines;  // the comment given to the writer
  std::string written;             // the lines after STARTFONT up to FONTBOUNDINGBOX
};

std::string ElevenComments() {
  std::string lines;
  for (int i = 1; i <= 11; ++i) lines += "COMMENT c" + std::to_string(i) + "\n";
  return lines;
}

const KeptCommentCase kKeptComments[] = {
    {"SameCommentKeepsTheLines",
     "COMMENT  two blanks  \nCOMMENT\n",
     {" two blanks  "},
     "COMMENT  two blanks  \nCOMMENT\n"},
    {"PaddedCommentKeepsTheLines", "COMMENT short\n", {"short" + std::string(65, ' ')}, "COMMENT short\n"},
    {"NewCommentTakesTheirPlace",
     "COMMENT old\nCOMMENT lines\n",
     {"new", "", "text"},
     "COMMENT new\nCOMMENT\nCOMMENT text\n"},
    {"TheEleventhLineStays", ElevenComments(), {"only"}, "COMMENT only\nCOMMENT c11\n"},
    {"NoCommentLinesBefore", "", {"added"}, "COMMENT added\n"},
    {"CommentRemoved", "COMMENT gone\n", {}, ""},
    // A COMMENT line among the properties is no line of the comment.
    {"PropertiesCommentStays",
     "STARTPROPERTIES 1\nCOMMENT among properties\nENDPROPERTIES\nCOMMENT kept\n",
     {"kept"},
     "STARTPROPERTIES 1\nCOMMENT among properties\nENDPROPERTIES\nCOMMENT kept\n"},
    {"NewCommentAfterTheProperties",
     "STARTPROPERTIES 1\nCOMMENT among properties\nENDPROPERTIES\nCOMMENT old\n",
     {"new"},
     "STARTPROPERTIES 1\nCOMMENT among properties\nENDPROPERTIES\nCOMMENT new\n"},
};

class BdfKeptCommentTest : public ::testing::TestWithParam<KeptCommentCase> {};

TEST_P(BdfKeptCommentTest, IsWrittenInTheCommentLines) {
  const KeptCommentCase& c = GetParam();
  const std::string bdf = "STARTFONT 2.1\n" + c.before_glyphs +
                          "FONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 4\n" + kUnicode +
                          "ENDPROPERTIES\nCHARS 1\n" + Named("uni0041", 0x41, "81") + "ENDFONT\n";
  FontRead read = ReadBdf(bdf);
  ASSERT_EQ(read.refusal, "");
  read.font.comment = CommentBlock{};
  for (size_t i = 0; i < c.lines.size(); ++i) read.font.comment[i].Assign(c.lines[i]);
  const std::string written = WriteBdf(read.font);
  EXPECT_TRUE(written.starts_with("STARTFONT 2.1\n" + c.written + "FONTBOUNDINGBOX 8 16 0 -4\n")) << written;
}

INSTANTIATE_TEST_SUITE_P(Comments, BdfKeptCommentTest, ::testing::ValuesIn(kKeptComments),
                         CaseName<KeptCommentCase>);

// A font of 12x20 whose glyphs have several names, sequences, a character
// beyond the first plane, and none.
TEST(BdfWriteTest, EveryNameOfAGlyphIsACharOfItsBitmap) {
  BitmapFont font = BlankFont(12, 20, 4);
  for (size_t i = 0; i < font.bits.size(); ++i)
    font.bits[i] = static_cast<uint8_t>(i % 2 ? (i * 16) & 0xF0 : i * 7);
  font.descent = 5;
  font.has_table = true;
  font.names = {{U(0x41), kARing, U(0x391)}, {{0x45, 0x301}}, {U(0x1F600)}, {}};
  const std::string bdf = WriteBdf(font);
  for (const char* chars :
       {"STARTCHAR uni0041\nENCODING 65\n", "STARTCHAR uni0041.1\nENCODING 913\n",
        "STARTCHAR uni0041.2.uni0041_030A\nENCODING -1\n", "STARTCHAR uni0045_0301\nENCODING -1\n",
        "STARTCHAR u1F600\nENCODING 128512\n", "STARTCHAR glyph3\nENCODING -1\n",
        "\nSTARTPROPERTIES 5\nFONT_ASCENT 15\nFONT_DESCENT 5\nAVERAGE_WIDTH 120\n", "\nCHARS 6\n",
        "\nDWIDTH 12 0\nBBX 12 20 0 -5\nBITMAP\n0010\n0E30\n1C50\n"}) {
    EXPECT_NE(bdf.find(chars), std::string::npos) << chars;
  }
  EXPECT_EQ(bdf.find("DEFAULT_CHAR"), std::string::npos);
  const FontRead read = ReadBdf(bdf);
  ASSERT_EQ(read.refusal, "");
  ExpectSameGlyphs(read.font, font);
  EXPECT_EQ(read.font.descent, 5);
}

// A BDF of another program comes back with its FONT, properties, comments,
// STARTCHAR names and SWIDTHs; only the bounding box is the cell now, as
// every glyph's box is.
TEST(BdfWriteTest, ABdfKeepsItsHeaderAndItsGlyphsNames) {
  const std::string header =
      "STARTFONT 2.1\n"
      "COMMENT Made by hand\n"
      "FONT -Misc-Fixed-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
      "SIZE 16 75 75\n";
  const std::string properties =
      "STARTPROPERTIES 5\n"
      "FOUNDRY \"Misc\"\n"
      "FONT_ASCENT 12\n"
      "FONT_DESCENT 4\n"
      "CHARSET_REGISTRY \"ISO10646\"\n"
      "CHARSET_ENCODING \"1\"\n"
      "ENDPROPERTIES\n";
  const std::string bdf =
      header + "FONTBOUNDINGBOX 8 14 0 -3\n" + properties + "CHARS 2\n" +
      "STARTCHAR Zhe\nENCODING 1046\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 2 1 1 0\nBITMAP\nC0\nENDCHAR\n" +
      "STARTCHAR Zhe.1\nENCODING 1078\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 2 1 1 0\nBITMAP\nC0\nENDCHAR\n"
      "ENDFONT\n";
  const FontRead read = ReadBdf(bdf);
  ASSERT_EQ(read.refusal, "");
  ASSERT_EQ(read.font.Count(), 1);
  EXPECT_EQ(read.font.names[0], (UnicodeNames{U(0x416), U(0x436)}));
  const std::string row = "00\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\n60\n00\n00\n00\n00\n";
  EXPECT_EQ(WriteBdf(read.font),
            header + "FONTBOUNDINGBOX 8 16 0 -4\n" + properties + "CHARS 2\n" +
                "STARTCHAR Zhe\nENCODING 1046\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n" + row +
                "ENDCHAR\n" +
                "STARTCHAR Zhe.1\nENCODING 1078\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n" + row +
                "ENDCHAR\nENDFONT\n");
}

// ---- Debian's fonts

// What pcf2bdf makes of an X11 font, or nothing when it is not installed.
std::optional<std::string> Pcf2Bdf(const testing_support::Sandbox& box, const fs::path& pcf) {
  const fs::path program = "/usr/bin/pcf2bdf";
  if (!fs::exists(program)) return std::nullopt;
  testing_support::RunOptions options;
  options.args = {pcf.string()};
  const testing_support::RunResult run = box.Run(program, std::move(options));
  EXPECT_EQ(run.exit_code, 0) << pcf << ": " << run.err;
  return run.out;
}

std::string Charset(const std::string& charset) {
  return "The BDF font's charset \"" + charset + "\" is no 8-bit code page known here.";
}

std::string Size(int width, int height) {
  return "The BDF font's glyphs are " + SizeName(width, height) + "; fonts of up to 32x32 pixels convert.";
}

std::string Proportional(int encoding, int width, int cell) {
  return "The BDF font is proportional: encoding " + std::to_string(encoding) + " is " +
         std::to_string(width) + " pixels wide, its cell " + std::to_string(cell) + ".";
}

// The X11 fonts of Debian that the model cannot take, and why: too big,
// proportional (their bounding box is often too big already), in a charset of
// two bytes a character, or of none.
const std::map<std::string, std::string> kRefusedX11Fonts = {
    {"12x24rk", Charset("JISX0201.1976-0")},
    {"7x14-JISX0201.1976-0", Charset("JISX0201.1976-0")},
    {"8x16rk", Charset("JISX0201.1976-0")},
    {"arabic24", Size(34, 35)},
    {"cu-alt12", Proportional(0, 0, 21)},
    {"cu-arabic12", Charset("FontSpecific-0")},
    {"cu-devnag12", Charset("FontSpecific-0")},
    {"cu-lig12", Charset("FontSpecific-0")},
    {"cu-pua12", Proportional(57646, 6, 21)},
    {"cu12", Size(40, 29)},
    {"cuarabic12", Charset("FontSpecific-0")},
    {"cudevnag12", Charset("FontSpecific-0")},
    {"cursor", Size(31, 33)},
    {"deccurs", Proportional(0, 16, 31)},
    {"decsess", Proportional(19, 13, 16)},
    {"gb16fs", Charset("GB2312.1980-0")},
    {"gb16st", Charset("GB2312.1980-0")},
    {"gb24st", Charset("GB2312.1980-0")},
    {"hanglg16", Charset("KSC5601.1987-0")},
    {"hanglm16", Charset("KSC5601.1987-0")},
    {"hanglm24", Charset("KSC5601.1987-0")},
    {"jiskan16", Charset("JISX0208.1983-0")},
    {"jiskan24", Charset("JISX0208.1983-0")},
    {"k14", Charset("JISX0208.1983-0")},
    {"nil2", Charset("Misc-FontSpecific")},
    {"olcursor", Size(34, 29)},
    {"olgl10", Size(41, 41)},
    {"olgl12", Size(47, 47)},
    {"olgl14", Size(53, 53)},
    {"olgl19", Size(65, 65)},
    {"spleen-32x64", Size(32, 64)},
};

// Every X11 bitmap font installed (xfonts-base, xfonts-terminus, fonts-spleen
// and the rest) reads, but for those proportional, too big or in a charset of
// more than one byte; and writes back to the same glyphs and names.
TEST(BdfDebianTest, EveryX11FontReadsAndWritesBack) {
  const fs::path folder = "/usr/share/fonts/X11/misc";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  testing_support::Sandbox box;
  int fonts = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (!name.ends_with(".pcf.gz")) continue;
    const std::optional<std::string> bdf = Pcf2Bdf(box, entry.path());
    if (!bdf) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
    SCOPED_TRACE(name);
    const FontRead read = ReadBdf(*bdf);
    const auto known = kRefusedX11Fonts.find(name.substr(0, name.size() - 7));
    EXPECT_EQ(read.refusal, known == kRefusedX11Fonts.end() ? "" : known->second);
    if (read.Refused()) continue;
    ++fonts;
    const FontRead again = ReadBdf(WriteBdf(read.font));
    ASSERT_EQ(again.refusal, "");
    ExpectSameGlyphs(again.font, read.font);
  }
  EXPECT_GT(fonts, 0);
}

// console-cyrillic's BDF fonts for dosemu name no charset (and vga.bdf has a
// COMMENT before STARTFONT): 256 glyphs by position, no table.
TEST(BdfDebianTest, TheDosemuFontsReadByPosition) {
  const fs::path folder = "/usr/share/doc/console-cyrillic/dosemu";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder << " (package console-cyrillic)";
  for (const char* name : {"vga.bdf", "mik.bdf"}) {
    SCOPED_TRACE(name);
    const std::string bdf = testing_support::ReadFile(folder / name);
    EXPECT_TRUE(IsBdf(bdf));
    const FontRead read = ReadBdf(bdf);
    ASSERT_EQ(read.refusal, "");
    EXPECT_EQ(read.font.Count(), 256);
    EXPECT_EQ(read.font.width, 8);
    EXPECT_EQ(read.font.height, 16);
    EXPECT_FALSE(read.font.has_table);
    EXPECT_NE(GlyphOf(read.font, 'A'), std::string(16, '\0'));
    const FontRead again = ReadBdf(WriteBdf(read.font));
    ASSERT_EQ(again.refusal, "");
    ExpectSameGlyphs(again.font, read.font);
  }
}

// A PSF console font in any of Debian's tables, through BDF: the same
// glyphs, and the same names for each.
TEST(BdfDebianTest, EveryConsoleFontKeepsItsGlyphsAndNamesThroughBdf) {
  const fs::path folder = "/usr/share/consolefonts";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.find(".psf") == std::string::npos) continue;
    SCOPED_TRACE(name);
    std::string bytes;
    ASSERT_EQ(platform::Gunzip(testing_support::ReadFile(entry.path()), size_t{1} << 24, bytes),
              platform::GunzipResult::kDone);
    const FontRead psf = ReadPsf(bytes);
    if (psf.Refused()) continue;
    const FontRead read = ReadBdf(WriteBdf(psf.font));
    ASSERT_EQ(read.refusal, "");
    ExpectSameGlyphs(read.font, psf.font);
  }
}

}  // namespace
}  // namespace fontfile
