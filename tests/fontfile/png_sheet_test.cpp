// PNG sheets of every size of font: the picture's layout, the chunk with the
// count and table and where it is left out, sheets drawn by other programs,
// the choice of 16 or 32 rows, and each refusal's line.

#include "fontfile/png_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/png_image.h"

namespace fontfile {
namespace {

// A font of that size whose every row differs from its neighbours', no
// pixel outside the glyph's width set.
BitmapFont Patterned(int width, int height, int count) {
  BitmapFont font = BlankFont(width, height, count);
  const int row_bytes = font.RowBytes();
  const auto last_byte_mask = static_cast<uint8_t>(0xFF << (row_bytes * 8 - width));
  for (size_t i = 0; i < font.bits.size(); ++i) {
    const auto byte = static_cast<uint8_t>(i * 37 + i / 7 + 1);
    font.bits[i] =
        static_cast<int>(i % static_cast<size_t>(row_bytes)) == row_bytes - 1 ? byte & last_byte_mask : byte;
  }
  return font;
}

// Names of every kind: one code point, several, a sequence, one past U+FFFF,
// and none.
void GiveTable(BitmapFont& font) {
  font.has_table = true;
  font.names.assign(static_cast<size_t>(font.Count()), {});
  for (int i = 0; i < font.Count(); ++i) {
    UnicodeNames& names = font.names[static_cast<size_t>(i)];
    if (i % 5 == 4) continue;
    names.push_back(UnicodeName(1, static_cast<char32_t>(0x20 + i)));
    if (i % 3 == 0) names.push_back(UnicodeName{static_cast<char32_t>(0x400 + i), U'\u0301'});
    if (i % 7 == 0) names.push_back(UnicodeName(1, static_cast<char32_t>(0x1F600 + i)));
  }
}

struct Picture {
  platform::PngRead read;
  std::vector<uint32_t> pixels;  // read.width x read.height

  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(read.width) + static_cast<size_t>(x)];
  }
};

Picture Decoded(const std::string& png) {
  Picture picture;
  int width = 0;
  picture.read = platform::ReadPng(
      png,
      [&width](int picture_width, int) {
        width = picture_width;
        return true;
      },
      [&](int, const uint32_t* row) { picture.pixels.insert(picture.pixels.end(), row, row + width); });
  return picture;
}

std::string TableText(const std::string& png) {
  for (const platform::PngText& text : Decoded(png).read.texts) {
    if (text.keyword == "Unicode table") return text.text;
  }
  return "(none)";
}

void ExpectSameFont(const BitmapFont& read, const BitmapFont& written) {
  EXPECT_EQ(read.width, written.width);
  EXPECT_EQ(read.height, written.height);
  EXPECT_EQ(read.Count(), written.Count());
  EXPECT_TRUE(read.bits == written.bits);
  EXPECT_EQ(read.has_table, written.has_table);
  EXPECT_TRUE(read.names == written.names);
}

// ---- Every size there and back.

struct SizeCase {
  const char* name;
  int width, height, count;
  bool table;
  int picture_width, picture_height;
};

const SizeCase kSizes[] = {
    {"Vga8x16", 8, 16, 256, false, 145, 273},
    {"Vga8x8", 8, 8, 256, false, 145, 145},
    {"Ega8x14", 8, 14, 256, false, 145, 241},
    {"Glyphs512", 8, 16, 512, false, 145, 545},
    {"Terminus16x32", 16, 32, 256, false, 273, 529},
    {"Table300", 8, 16, 300, true, 145, 545},
    {"Table8x16", 8, 16, 256, true, 145, 273},
    {"Width9", 9, 16, 256, true, 161, 273},
    {"Terminus12x24", 12, 24, 512, true, 209, 801},
    {"Largest", 32, 32, 512, true, 529, 1057},
    {"Smallest", 1, 1, 1, false, 33, 33},
    {"Few8x8", 8, 8, 100, false, 145, 145},
};

class SheetSizeTest : public ::testing::TestWithParam<SizeCase> {
 protected:
  BitmapFont Font() const {
    BitmapFont font = Patterned(GetParam().width, GetParam().height, GetParam().count);
    if (GetParam().table) GiveTable(font);
    return font;
  }
};

TEST_P(SheetSizeTest, ReadsBackItsGlyphsCountAndTable) {
  const BitmapFont font = Font();
  const std::string png = WriteSheet(font);
  ASSERT_FALSE(png.empty());
  const Picture picture = Decoded(png);
  EXPECT_EQ(picture.read.width, GetParam().picture_width);
  EXPECT_EQ(picture.read.height, GetParam().picture_height);
  const FontRead read = ReadSheet(png);
  ASSERT_FALSE(read.Refused()) << read.refusal;
  ExpectSameFont(read.font, font);
}

// Each glyph's pixels in its cell, black on white, grey grid lines between
// the cells, cells past the count white.
TEST_P(SheetSizeTest, GlyphsSitInTheirCellsInsideTheGrid) {
  const BitmapFont font = Font();
  const Picture picture = Decoded(WriteSheet(font));
  ASSERT_EQ(picture.read.status, platform::PngRead::Status::kRead);
  const int cell_width = font.width + 1;
  const int cell_height = font.height + 1;
  for (int y = 0; y < picture.read.height; ++y) {
    for (int x = 0; x < picture.read.width; ++x) {
      const int position = y / cell_height * 16 + x / cell_width;
      const int column = x % cell_width - 1;
      const int row = y % cell_height - 1;
      uint32_t expected = 0xFF808080;
      if (column >= 0 && row >= 0) {
        const uint8_t* bits =
            position < font.Count() ? font.Glyph(position) + row * font.RowBytes() : nullptr;
        const bool ink = bits != nullptr && (bits[column / 8] & (0x80 >> (column % 8))) != 0;
        expected = ink ? 0xFF000000 : 0xFFFFFFFF;
      }
      ASSERT_EQ(picture.At(x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, SheetSizeTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- The chunk.

TEST(SheetChunkTest, HoldsTheCountAndTheTableAsPsfxtableWritesIt) {
  BitmapFont font = Patterned(8, 16, 3);
  font.has_table = true;
  font.names = {{U"A", U"\u0391"}, {}, {U"A\u0301", U"\U0001F600", U"B\u0301\u0302"}};
  EXPECT_EQ(TableText(WriteSheet(font)),
            "# 3 glyphs\n"
            "0x000\tU+0041 U+0391\n"
            "0x001\t\n"
            "0x002\tU+0041, U+0301 U+1f600 U+0042, U+0301, U+0302\n");
}

TEST(SheetChunkTest, AFontWithoutTableHasTheCountAloneUnless256Glyphs) {
  EXPECT_EQ(TableText(WriteSheet(Patterned(8, 16, 300))), "# 300 glyphs\n");
  EXPECT_EQ(TableText(WriteSheet(Patterned(8, 8, 512))), "# 512 glyphs\n");
  EXPECT_EQ(TableText(WriteSheet(Patterned(8, 16, 256))), "(none)");
}

// The chunk chunk by chunk: the 8x16 sheet of 256 glyphs without a table is
// the picture it always was, and with a table only an iTXt chunk more, so
// that a reader that knows nothing of it reads the same pixels.
std::vector<std::string> Chunks(const std::string& png) {
  std::vector<std::string> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(png[at])) << 24 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
                          static_cast<uint8_t>(png[at + 3]);
    chunks.push_back(png.substr(at, 12 + length));
    at += 12 + length;
  }
  return chunks;
}

TEST(SheetChunkTest, TheTableIsOnlyAChunkMore) {
  const BitmapFont plain = Patterned(8, 16, 256);
  BitmapFont with_table = plain;
  GiveTable(with_table);
  const std::vector<std::string> without = Chunks(WriteSheet(plain));
  std::vector<std::string> with = Chunks(WriteSheet(with_table));
  std::vector<std::string> kinds;
  for (const std::string& chunk : without) kinds.push_back(chunk.substr(4, 4));
  EXPECT_EQ(kinds, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  ASSERT_EQ(with.size(), 5u);
  EXPECT_EQ(with[2].substr(4, 4), "iTXt");
  with.erase(with.begin() + 2);
  EXPECT_TRUE(with == without);
}

// ---- Sheets drawn elsewhere: any colours, dark ones ink, any palette.

// A sheet of glyphs of that size as a program that knows nothing of the
// chunk draws one: dark grey ink, light grey paper, a blue grid.
std::string Drawn(const BitmapFont& font, int rows) {
  const int width = 16 * (font.width + 1) + 1;
  const int height = rows * (font.height + 1) + 1;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF2040C0);
  for (int position = 0; position < font.Count(); ++position) {
    for (int row = 0; row < font.height; ++row) {
      for (int column = 0; column < font.width; ++column) {
        const uint8_t byte = font.Glyph(position)[row * font.RowBytes() + column / 8];
        const int x = 1 + position % 16 * (font.width + 1) + column;
        const int y = 1 + position / 16 * (font.height + 1) + row;
        pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            byte & (0x80 >> (column % 8)) ? 0xFF404040 : 0xFFC0C0C0;
      }
    }
  }
  return platform::EncodePng(pixels.data(), width, height);
}

TEST(SheetDrawnTest, ReadsTheGlyphsOfAnyCellSize) {
  for (const BitmapFont& font : {Patterned(16, 32, 256), Patterned(8, 16, 512), Patterned(5, 7, 256)}) {
    const FontRead read = ReadSheet(Drawn(font, font.Count() / 16));
    ASSERT_FALSE(read.Refused()) << read.refusal;
    ExpectSameFont(read.font, font);
  }
}

// 145x289 is 16 rows of 8x17 and 32 rows of 8x8: 16 rows unless the height
// asked for or the chunk's count says 32.
TEST(SheetRowsTest, APictureOfBothSizesIs16RowsUnlessToldOtherwise) {
  const BitmapFont tall = Patterned(8, 17, 256);
  const BitmapFont low = Patterned(8, 8, 512);
  const std::string drawn_low = Drawn(low, 32);
  const FontRead as_16_rows = ReadSheet(drawn_low);
  ASSERT_FALSE(as_16_rows.Refused());
  EXPECT_EQ(as_16_rows.font.height, 17);
  EXPECT_EQ(as_16_rows.font.Count(), 256);
  const FontRead asked_low = ReadSheet(drawn_low, 8);
  ASSERT_FALSE(asked_low.Refused()) << asked_low.refusal;
  ExpectSameFont(asked_low.font, low);
  const FontRead asked_tall = ReadSheet(Drawn(tall, 16), 17);
  ASSERT_FALSE(asked_tall.Refused()) << asked_tall.refusal;
  ExpectSameFont(asked_tall.font, tall);
  // Written by the converter, the count in the chunk tells.
  const FontRead counted = ReadSheet(WriteSheet(low));
  ASSERT_FALSE(counted.Refused()) << counted.refusal;
  ExpectSameFont(counted.font, low);
}

// ---- Refusals.

// A picture of that size, all one colour, with those text chunks.
std::string Blank(int width, int height, std::vector<platform::PngText> texts = {}) {
  platform::PalettePicture picture{.width = width,
                                   .height = height,
                                   .bits = 8,
                                   .rows = std::vector<uint8_t>(static_cast<size_t>(width * height), 0),
                                   .palette = {0xFFFFFF},
                                   .texts = std::move(texts)};
  return platform::EncodePalettePng(picture);
}

std::string WithTable(const std::string& text, int width = 145, int height = 273) {
  return Blank(width, height, {{"Unicode table", text}});
}

struct RefusalCase {
  const char* name;
  std::string png;
  std::optional<int> height;
  std::string line;
};

const std::string kSizeLine = "; sheets of WxH glyphs are 16(W+1)+1 x 16 or 32(H+1)+1.";

const RefusalCase kRefusals[] = {
    {"NoPng", "GIF89a", std::nullopt, "The PNG file is damaged."},
    {"CutShort", WriteSheet(Patterned(8, 16, 256)).substr(0, 300), std::nullopt, "The PNG file is damaged."},
    {"TwiceTheSize", Blank(290, 546), std::nullopt, "The picture is 290x546" + kSizeLine},
    {"NoGridLine", Blank(144, 272), std::nullopt, "The picture is 144x272" + kSizeLine},
    {"TooWide", Blank(16 * 34 + 1, 273), std::nullopt, "The picture is 545x273" + kSizeLine},
    {"TooHigh", Blank(145, 32 * 34 + 1), std::nullopt, "The picture is 145x1089" + kSizeLine},
    {"NoGlyphsThatHigh", Blank(145, 289), 14,
     "The picture is 145x289, 16 rows of 8x17 glyphs or 32 of 8x8; none are 14 high."},
    {"OnlyOneRowsFits", Blank(145, 273), 8,
     "The picture is 145x273, 16 rows of 8x16 glyphs; none are 8 high."},
    {"CountTooManyForTheRows", WithTable("# 300 glyphs\n", 145, 145), std::nullopt,
     "The sheet's table counts 300 glyphs; its 145x145 picture holds 256 of 8x8."},
    {"CountTooManyForTheRowsAsked", WithTable("# 300 glyphs\n"), 16,
     "The sheet's table counts 300 glyphs; its 145x273 picture holds 256 of 8x16."},
    {"NoCountLine", WithTable("0x000\tU+0041\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 1."},
    {"EmptyTable", WithTable(""), std::nullopt, "The sheet's Unicode table is damaged at line 1."},
    {"CountZero", WithTable("# 0 glyphs\n"), std::nullopt, "The sheet's Unicode table is damaged at line 1."},
    {"CountPast512", WithTable("# 513 glyphs\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 1."},
    {"PositionPastTheCount", WithTable("# 2 glyphs\n0x000\tU+0041\n0x002\tU+0042\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 3."},
    {"PositionTwice", WithTable("# 2 glyphs\n0x001\tU+0041\n0x001\tU+0042\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 3."},
    {"NotHex", WithTable("# 2 glyphs\n0x0g0\tU+0041\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 2."},
    {"NameWithoutDigits", WithTable("# 2 glyphs\n0x000\tU+\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 2."},
    {"SequenceCut", WithTable("# 2 glyphs\n#\n0x000\tU+0041,\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 3."},
    {"NotANameAtAll", WithTable("# 2 glyphs\n0x000\tA\n"), std::nullopt,
     "The sheet's Unicode table is damaged at line 2."},
};

class SheetRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SheetRefusalTest, SaysWhy) {
  const FontRead read = ReadSheet(GetParam().png, GetParam().height);
  EXPECT_EQ(read.refusal, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& test) {
                           return std::string(test.param.name);
                         });

// What psfaddtable takes besides: comment and blank lines, CR LF, blanks
// around the commas, upper-case digits, lines in any order.
TEST(SheetChunkTest, ReadsTheTableAsPsfaddtableWouldTakeIt) {
  const FontRead read =
      ReadSheet(WithTable("# 256 glyphs\r\n#\r\n\r\n0x041  U+0041 U+00C1,U+0301\r\n0x01 U+263A\r\n"));
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_TRUE(read.font.has_table);
  ASSERT_EQ(read.font.names.size(), 256u);
  EXPECT_TRUE(read.font.names[0x41] == (UnicodeNames{U"A", U"\u00C1\u0301"}));
  EXPECT_TRUE(read.font.names[0x01] == (UnicodeNames{U"\u263A"}));
  EXPECT_TRUE(read.font.names[0].empty());
}

}  // namespace
}  // namespace fontfile
