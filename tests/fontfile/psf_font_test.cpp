// PSF1 and PSF2 read and written in memory: every mode and header form, the
// table checked but not used to reorder, and each kind of damage refused with
// a line that says what is wrong.

#include "fontfile/psf_font.h"

#include <gtest/gtest.h>

#include <string>

namespace fontfile {
namespace {

std::string Glyphs(int count, int height) {
  std::string glyphs(static_cast<size_t>(count * height), '\0');
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<char>(i * 7 + i / 16);
  return glyphs;
}

std::string Psf1(int mode, int height, int count, const std::string& table) {
  return std::string("\x36\x04") + static_cast<char>(mode) + static_cast<char>(height) + Glyphs(count, height) +
         table;
}

// A PSF1 table of one code point a glyph, the first one a sequence too.
std::string Psf1Table(int count, bool sequence = false) {
  std::string table;
  for (int i = 0; i < count; ++i) {
    table += static_cast<char>(0x41 + i % 26);
    table += '\0';
    if (sequence && i == 0) table += std::string("\xFE\xFF\x41\x00\x01\x03", 6);
    table += "\xFF\xFF";
  }
  return table;
}

std::string Word(uint32_t value) {
  std::string word;
  for (int i = 0; i < 4; ++i) word += static_cast<char>((value >> (8 * i)) & 0xFF);
  return word;
}

struct Psf2Shape {
  uint32_t version = 0, header_size = 32, flags = 1, count = 256, glyph_bytes = 16, height = 16, width = 8;
};

std::string Psf2(const Psf2Shape& s, const std::string& table) {
  std::string out = "\x72\xB5\x4A\x86" + Word(s.version) + Word(s.header_size) + Word(s.flags) + Word(s.count) +
                    Word(s.glyph_bytes) + Word(s.height) + Word(s.width);
  if (s.header_size > 32 && s.header_size < 4096) out += std::string(s.header_size - 32, '\x55');
  return out + Glyphs(static_cast<int>(s.count), static_cast<int>(s.glyph_bytes)) + table;
}

// UTF-8 entries, in reverse order of position, one with a sequence.
std::string Psf2Table(int count) {
  std::string table;
  for (int i = 0; i < count; ++i) {
    table += i % 2 ? "\xD0\x96" : "z";
    if (i == 3) table += "\xFE" "e\xCC\x81";
    table += '\xFF';
  }
  return table;
}

Psf2Shape With(void (*change)(Psf2Shape&)) {
  Psf2Shape shape;
  change(shape);
  return shape;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string refusal;  // empty: read, with the glyphs from this offset
  size_t glyphs_at = 0;
};

const ReadCase kReadCases[] = {
    {"Psf1Mode0", Psf1(0, 16, 256, ""), "", 4},
    {"Psf1Mode2", Psf1(2, 16, 256, Psf1Table(256)), "", 4},
    {"Psf1Mode4WithSequences", Psf1(4, 16, 256, Psf1Table(256, true)), "", 4},
    {"Psf1Mode1Has512Glyphs", Psf1(1, 16, 512, ""), "The font has 512 glyphs of 8x16; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf1Mode3", Psf1(3, 16, 512, Psf1Table(512)), "The font has 512 glyphs of 8x16; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf1Mode5", Psf1(5, 16, 512, Psf1Table(512, true)), "The font has 512 glyphs of 8x16; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf1Mode6", Psf1(6, 16, 256, Psf1Table(256)), "The PSF file has mode 6; PSF1 knows modes 0 to 5."},
    {"Psf1Of8x8", Psf1(0, 8, 256, ""), "The font has 256 glyphs of 8x8; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf1Of8x14", Psf1(2, 14, 256, Psf1Table(256)), "The font has 256 glyphs of 8x14; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf1CutInItsGlyphs", Psf1(0, 16, 256, "").substr(0, 4000), "The PSF file is cut short: its font needs 4100 bytes, the file has 4000."},
    {"Psf1TrailingBytes", Psf1(0, 16, 256, "xyz"), "The PSF file has 3 bytes after its font."},
    {"Psf1TableTrailingBytes", Psf1(2, 16, 256, Psf1Table(256) + "\xFF\xFF"), "The PSF file has 2 bytes after its font."},
    {"Psf1TableOverruns", Psf1(2, 16, 256, Psf1Table(255)), "The PSF file's Unicode table runs past the end of the file."},
    {"Psf1TableCutInAnEntry", Psf1(2, 16, 256, Psf1Table(256).substr(0, 1023)), "The PSF file's Unicode table runs past the end of the file."},
    {"Psf1TableMissing", Psf1(2, 16, 256, ""), "The PSF file's Unicode table runs past the end of the file."},
    {"Psf2", Psf2({}, Psf2Table(256)), "", 32},
    {"Psf2WithoutTable", Psf2(With([](Psf2Shape& s) { s.flags = 0; }), ""), "", 32},
    {"Psf2LongerHeader", Psf2(With([](Psf2Shape& s) { s.header_size = 40; }), Psf2Table(256)), "", 40},
    {"Psf2Version1", Psf2(With([](Psf2Shape& s) { s.version = 1; }), Psf2Table(256)), "The PSF2 file has version 1; only version 0 exists."},
    {"Psf2HeaderTooShort", Psf2(With([](Psf2Shape& s) { s.header_size = 16; }), Psf2Table(256)), "The PSF2 file's header claims 16 bytes; a PSF2 header has at least 32."},
    {"Psf2HeaderBeyondTheFile", Psf2(With([](Psf2Shape& s) { s.header_size = 0xFFFFFFF0; }), ""), "The PSF file is cut short: its font needs 4294971376 bytes, the file has 4128."},
    {"Psf2GlyphBytesDisagree", Psf2(With([](Psf2Shape& s) { s.glyph_bytes = 17; }), Psf2Table(256)), "The PSF2 file's glyphs of 8x16 cannot take 17 bytes each."},
    {"Psf2Of512Glyphs", Psf2(With([](Psf2Shape& s) { s.count = 512; }), Psf2Table(512)), "The font has 512 glyphs of 8x16; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf2Of16x32", Psf2(With([](Psf2Shape& s) { s.width = 16; s.height = 32; s.glyph_bytes = 64; }), Psf2Table(256)), "The font has 256 glyphs of 16x32; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf2Of9x16", Psf2(With([](Psf2Shape& s) { s.width = 9; s.glyph_bytes = 32; }), Psf2Table(256)), "The font has 256 glyphs of 9x16; only fonts of 256 glyphs of 8x16 convert."},
    {"Psf2TableOverruns", Psf2({}, Psf2Table(256).substr(0, 300)), "The PSF file's Unicode table runs past the end of the file."},
    {"Psf2TableBrokenUtf8", Psf2({}, "\xC0\x80\xFF" + Psf2Table(255)), "The PSF2 file's Unicode table holds broken UTF-8."},
    {"Psf2TableCutInACharacter", Psf2({}, Psf2Table(255) + "\xD0"), "The PSF file's Unicode table runs past the end of the file."},
    {"Psf2TrailingBytes", Psf2({}, Psf2Table(256) + "\n"), "The PSF file has 1 bytes after its font."},
    {"Psf2CutInItsHeader", Psf2({}, "").substr(0, 20), "The PSF file is cut short: its font needs 32 bytes, the file has 20."},
};

class PsfReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PsfReadTest, ReadsByPositionOrRefuses) {
  const ReadCase& c = GetParam();
  const ForeignFont font = ReadPsf(c.bytes);
  EXPECT_EQ(font.refusal, c.refusal);
  if (!c.refusal.empty()) return;
  EXPECT_EQ(std::string(font.glyphs.begin(), font.glyphs.end()), c.bytes.substr(c.glyphs_at, 4096));
  EXPECT_FALSE(font.has_comment);
}

INSTANTIATE_TEST_SUITE_P(Files, PsfReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& test) { return std::string(test.param.name); });

FontImage PatternImage() {
  FontImage image{};
  const std::string glyphs = Glyphs(256, 16);
  std::copy(glyphs.begin(), glyphs.end(), image.begin());
  return image;
}

TEST(PsfWriteTest, Psf1IsMode2WithOneCodePointAGlyph) {
  const std::string psf = WritePsf1(PatternImage());
  ASSERT_EQ(psf.size(), 4u + 4096 + 256 * 4);
  EXPECT_EQ(psf.substr(0, 4), std::string("\x36\x04\x02\x10", 4));
  EXPECT_EQ(psf.substr(4, 4096), Glyphs(256, 16));
  const std::string table = psf.substr(4 + 4096);
  EXPECT_EQ(table.substr(0, 4), std::string("\xFD\xFF\xFF\xFF", 4));           // 00h: U+FFFD
  EXPECT_EQ(table.substr(0x41 * 4, 4), std::string("\x41\x00\xFF\xFF", 4));    // 'A'
  EXPECT_EQ(table.substr(0x86 * 4, 4), std::string("\x16\x04\xFF\xFF", 4));    // Ж
  EXPECT_EQ(table.substr(0x7F * 4, 4), std::string("\x02\x23\xFF\xFF", 4));    // ⌂
}

TEST(PsfWriteTest, Psf2HasA32ByteHeaderAndAUtf8Table) {
  const std::string psf = WritePsf2(PatternImage());
  EXPECT_EQ(psf.substr(0, 32), "\x72\xB5\x4A\x86" + Word(0) + Word(32) + Word(1) + Word(256) + Word(16) +
                                   Word(16) + Word(8));
  EXPECT_EQ(psf.substr(32, 4096), Glyphs(256, 16));
  EXPECT_TRUE(psf.substr(32 + 4096).starts_with("\xEF\xBF\xBD\xFF\xE2\x98\xBA\xFF"));  // U+FFFD, ☺
  EXPECT_TRUE(psf.ends_with("\xC2\xA0\xFF"));                                          // FFh: U+00A0
}

TEST(PsfWriteTest, BothReadBack) {
  for (const std::string& psf : {WritePsf1(PatternImage()), WritePsf2(PatternImage())}) {
    const ForeignFont font = ReadPsf(psf);
    EXPECT_EQ(font.refusal, "");
    EXPECT_EQ(font.glyphs, PatternImage());
  }
}

}  // namespace
}  // namespace fontfile
