// BDF read and written in memory: glyphs placed by their own boxes as other
// programs write them, chosen by Unicode or by position, the comment carried,
// and fonts of another size or damaged files refused with a line.

#include "fontfile/bdf_font.h"

#include <gtest/gtest.h>

#include <string>

namespace fontfile {
namespace {

FontImage PatternImage() {
  FontImage image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
  return image;
}

std::string Glyph(int encoding, const std::string& box, const std::string& rows, int width = 8) {
  return "STARTCHAR g\nENCODING " + std::to_string(encoding) + "\nDWIDTH " + std::to_string(width) +
         " 0\nBBX " + box + "\nBITMAP\n" + rows + "ENDCHAR\n";
}

std::string Font(const std::string& glyphs, const std::string& properties =
                                               "FONT_ASCENT 12\nFONT_DESCENT 4\nCHARSET_REGISTRY \"ISO10646\"\n",
                 const std::string& bounds = "8 16 0 -4") {
  return "STARTFONT 2.1\nFONTBOUNDINGBOX " + bounds + "\nSTARTPROPERTIES 3\n" + properties +
         "ENDPROPERTIES\nCHARS 1\n" + glyphs + "ENDFONT\n";
}

std::string GlyphOf(const ForeignFont& font, int position) {
  return {font.glyphs.begin() + position * 16, font.glyphs.begin() + position * 16 + 16};
}

std::string Rows(std::initializer_list<int> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(BdfReadTest, OurOwnFileReadsBackWithItsComment) {
  CommentBlock comment{};
  comment[0].Assign("First line");
  comment[2].Assign(std::string("\x86\x80 and ") + std::string(57, 'x'));  // ЖА, 70 characters
  const std::string bdf = WriteBdf(PatternImage(), comment);
  const ForeignFont font = ReadBdf(bdf);
  EXPECT_EQ(font.refusal, "");
  EXPECT_EQ(font.glyphs, PatternImage());
  EXPECT_TRUE(font.has_comment);
  for (int i = 0; i < kCommentLines; ++i) EXPECT_EQ(font.comment[i].View(), comment[i].View()) << i;
  EXPECT_TRUE(bdf.starts_with("STARTFONT 2.1\nCOMMENT First line\nCOMMENT\nCOMMENT ЖА and xxx"));
}

TEST(BdfReadTest, GlyphsStandWhereTheirBoxesPutThem) {
  // Ж at 86h: 3 rows of 2 pixels, 1 from the left, its foot 2 below the
  // baseline (cell rows 13 to 15); U+2302 at 7Fh right at the top; 'A' by
  // FONTBOUNDINGBOX alone, one glyph without a box of pixels.
  const ForeignFont font = ReadBdf(Font(Glyph(0x416, "2 3 1 -4", "60\n40\nC0\n") +
                                        Glyph(0x2302, "8 1 0 11", "FF\n") + Glyph(0x20, "0 0 0 0", "") +
                                        Glyph(0xFFFD, "1 1 7 -4", "80\n")));
  ASSERT_EQ(font.refusal, "");
  EXPECT_EQ(GlyphOf(font, 0x86), std::string(13, '\0') + Rows({0x20, 0x20, 0x60}));
  EXPECT_EQ(GlyphOf(font, 0x7F), Rows({0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(GlyphOf(font, 0x00), Rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}));
  // No glyph was given for 'A': blank.
  EXPECT_EQ(GlyphOf(font, 0x41), std::string(16, '\0'));
  EXPECT_FALSE(font.has_comment);
}

TEST(BdfReadTest, WithoutUnicodeTheEncodingIsThePosition) {
  const ForeignFont font = ReadBdf(Font(Glyph(0x86, "8 1 0 11", "81\n"), "FONT_ASCENT 12\nFONT_DESCENT 4\n"));
  ASSERT_EQ(font.refusal, "");
  EXPECT_EQ(GlyphOf(font, 0x86)[0], '\x81');
}

TEST(BdfReadTest, TheCellComesFromTheBoundingBoxWhenThereAreNoProperties) {
  const ForeignFont font = ReadBdf(Font(Glyph(0x41, "8 1 0 0", "18\n"), "", "8 16 0 -2"));
  ASSERT_EQ(font.refusal, "");
  EXPECT_EQ(GlyphOf(font, 0x41), std::string(13, '\0') + Rows({0x18, 0, 0}));  // on the baseline, 2 above the foot
}

TEST(BdfReadTest, CommentsAreTenLinesOfSeventyAtMostAndCrLfIsALineEnd) {
  std::string comments;
  for (int i = 0; i < 12; ++i) comments += "COMMENT line " + std::to_string(i) + " " + std::string(80, 'y') + "\r\n";
  const ForeignFont font = ReadBdf("STARTFONT 2.1\r\n" + comments + "FONTBOUNDINGBOX 8 16 0 -4\r\nCHARS 0\r\nENDFONT\r\n");
  ASSERT_EQ(font.refusal, "");
  EXPECT_EQ(font.comment[0].View(), "line 0 " + std::string(63, 'y'));
  EXPECT_EQ(font.comment[9].View(), "line 9 " + std::string(63, 'y'));
}

struct RefusalCase {
  const char* name;
  std::string bdf;
  std::string refusal;
};

const RefusalCase kRefusals[] = {
    {"EightByFourteen", Font(Glyph(0x41, "8 14 0 -2", std::string(14 * 3, '0')), "FONT_ASCENT 12\nFONT_DESCENT 2\n"),
     "The font's glyphs are 8x14; only fonts of 256 glyphs of 8x16 convert."},
    {"SixteenWide", Font(Glyph(0x41, "16 1 0 0", "FFFF\n", 16)),
     "The font's glyphs are 16x16; only fonts of 256 glyphs of 8x16 convert."},
    {"BeyondPosition255", Font(Glyph(256, "8 1 0 0", "FF\n"), "FONT_ASCENT 12\nFONT_DESCENT 4\n"),
     "The font has glyphs beyond position 255; only 256 glyphs convert."},
    {"OutsideTheCell", Font(Glyph(0x41, "8 1 1 0", "01\n")), "The glyph of encoding 65 reaches outside the 8x16 cell."},
    {"AboveTheCell", Font(Glyph(0x41, "8 1 0 12", "80\n")), "The glyph of encoding 65 reaches outside the 8x16 cell."},
    {"NotHex", Font(Glyph(0x41, "8 1 0 0", "G0\n")), "The BDF file is damaged at line 14: \"G0\" is not hex."},
    {"ShortRow", Font(Glyph(0x41, "16 1 0 0", "FF\n")), "The BDF file is damaged at line 14: the bitmap row is shorter than its BBX."},
    {"BadNumber", Font(Glyph(0x41, "8 1 0 zero", "FF\n")), "The BDF file is damaged at line 12: \"zero\" is not a number."},
    {"HugeNumber", Font(Glyph(0x41, "8 99999999 0 0", "FF\n")), "The BDF file is damaged at line 12: \"99999999\" is not a number."},
    {"NegativeBox", Font(Glyph(0x41, "8 -1 0 0", "")), "The BDF file is damaged at line 12: a BBX cannot be of negative size."},
    {"NoEndFont", Font(Glyph(0x41, "8 1 0 0", "FF\n")).substr(0, Font(Glyph(0x41, "8 1 0 0", "FF\n")).size() - 8),
     "The BDF file is damaged at line 15: the file ends before ENDFONT."},
    {"NoCell", "STARTFONT 2.1\nCHARS 0\nENDFONT\n", "The BDF file is damaged at line 2: no FONTBOUNDINGBOX or FONT_ASCENT."},
    {"GlyphWithoutEndChar", Font("STARTCHAR g\nENCODING 65\nDWIDTH 8 0\nBBX 8 1 0 0\nBITMAP\nFF\nSTARTCHAR h\n"),
     "The BDF file is damaged at line 15: a glyph without ENDCHAR."},
};

class BdfRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BdfRefusalTest, SaysWhy) { EXPECT_EQ(ReadBdf(GetParam().bdf).refusal, GetParam().refusal); }

INSTANTIATE_TEST_SUITE_P(Files, BdfRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.name); });

TEST(BdfWriteTest, TheHeaderThatThePeersTake) {
  const std::string bdf = WriteBdf(PatternImage(), CommentBlock{});
  EXPECT_TRUE(bdf.starts_with(
      "STARTFONT 2.1\n"
      "FONT -Quorvantel-Tulka-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
      "SIZE 16 75 75\n"
      "FONTBOUNDINGBOX 8 16 0 -4\n"
      "STARTPROPERTIES 6\n"
      "FONT_ASCENT 12\nFONT_DESCENT 4\nAVERAGE_WIDTH 80\n"
      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nDEFAULT_CHAR 65533\n"
      "ENDPROPERTIES\n"
      "CHARS 256\n"
      "STARTCHAR uniFFFD\nENCODING 65533\nSWIDTH 480 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n0B\n30\n"));
  EXPECT_NE(bdf.find("STARTCHAR uni0416\nENCODING 1046\n"), std::string::npos);
  EXPECT_TRUE(bdf.ends_with("ENDCHAR\nENDFONT\n"));
}

}  // namespace
}  // namespace fontfile
