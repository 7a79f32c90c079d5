// PSF1 and PSF2 read and written in memory: every size the model holds, the
// table's names with their sequences as kbd reads them, the header's details
// kept so that a file comes back byte for byte, each kind of damage refused
// with a line that says what is wrong; and every PSF font Debian installs.

#include "fontfile/psf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/compression/gzip.h"

namespace fontfile {
namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 16);
  return bytes;
}

std::string Le16(uint32_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

std::string Word(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// A PSF1 table: the first glyph's entry as given (up to and with its FFFFh),
// every other glyph 'A' + its position mod 26.
std::string Psf1Table(int count, const std::string& first = Le16('A') + Le16(0xFFFF)) {
  std::string table = first;
  for (int i = 1; i < count; ++i) table += Le16(0x41 + i % 26) + Le16(0xFFFF);
  return table;
}

std::string Psf1(int mode, int height, int count, const std::string& table) {
  return std::string("\x36\x04") + static_cast<char>(mode) + static_cast<char>(height) +
         Pattern(static_cast<size_t>(count * height)) + table;
}

struct Psf2Shape {
  uint32_t version = 0, header_size = 32, flags = 1, count = 256, glyph_bytes = 16, height = 16, width = 8;
};

std::string Psf2Header(const Psf2Shape& s) {
  std::string out = "\x72\xB5\x4A\x86" + Word(s.version) + Word(s.header_size) + Word(s.flags) +
                    Word(s.count) + Word(s.glyph_bytes) + Word(s.height) + Word(s.width);
  if (s.header_size > 32 && s.header_size < 4096) out += std::string(s.header_size - 32, '\x55');
  return out;
}

std::string Psf2(const Psf2Shape& s, const std::string& table) {
  const uint64_t glyphs = uint64_t{s.count} * s.glyph_bytes;
  return Psf2Header(s) + Pattern(glyphs < (1u << 20) ? glyphs : 0) + table;
}

// A PSF2 table as Psf1Table, in UTF-8: the first entry as given, then 'z' and
// 'Ж' by turns.
std::string Psf2Table(int count, const std::string& first = "a\xFF") {
  std::string table = first;
  for (int i = 1; i < count; ++i) table += i % 2 ? "\xD0\x96\xFF" : "z\xFF";
  return table;
}

// A header of glyphs of that size, each of the bytes the size takes.
Psf2Shape Sized(uint32_t width, uint32_t height, uint32_t count = 256, uint32_t flags = 1) {
  return {0, 32, flags, count, (width + 7) / 8 * height, height, width};
}

Psf2Shape With(void (*change)(Psf2Shape&)) {
  Psf2Shape shape;
  change(shape);
  return shape;
}

// ---- What is read, and what is refused.

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string refusal;  // empty: read, a font of these sizes with its glyphs from glyphs_at
  size_t glyphs_at = 0;
  int width = 8, height = 16, count = 256;
  bool has_table = true;
};

const std::string kTableOverruns = "The PSF file's Unicode table runs past the end of the file.";
const std::string kBrokenUtf8 = "The PSF2 file's Unicode table holds broken UTF-8.";

const ReadCase kReadCases[] = {
    {"Psf1Mode0", Psf1(0, 16, 256, ""), "", 4, 8, 16, 256, false},
    {"Psf1Mode1Has512Glyphs", Psf1(1, 16, 512, ""), "", 4, 8, 16, 512, false},
    {"Psf1Mode2", Psf1(2, 16, 256, Psf1Table(256)), "", 4},
    {"Psf1Mode3", Psf1(3, 14, 512, Psf1Table(512)), "", 4, 8, 14, 512},
    {"Psf1Mode4", Psf1(4, 8, 256, Psf1Table(256)), "", 4, 8, 8},
    {"Psf1Mode5", Psf1(5, 32, 512, Psf1Table(512)), "", 4, 8, 32, 512},
    {"Psf1OneRowHigh", Psf1(2, 1, 256, Psf1Table(256)), "", 4, 8, 1},
    {"Psf1Mode6", Psf1(6, 16, 256, Psf1Table(256)), "The PSF file has mode 6; PSF1 knows modes 0 to 5."},
    {"Psf1NoRows", Psf1(0, 0, 256, ""),
     "The PSF font's glyphs are 8x0; fonts of up to 32x32 pixels convert."},
    {"Psf1Of8x33", Psf1(0, 33, 256, ""),
     "The PSF font's glyphs are 8x33; fonts of up to 32x32 pixels convert."},
    {"Psf1CutInItsGlyphs", Psf1(0, 16, 256, "").substr(0, 4000),
     "The PSF file is cut short: its font needs 4100 bytes, the file has 4000."},
    {"Psf1CutInItsHeader", "\x36\x04\x02",
     "The PSF file is cut short: its font needs 4 bytes, the file has 3."},
    {"Psf1TrailingBytes", Psf1(0, 16, 256, "xyz"), "The PSF file has 3 bytes after its font."},
    {"Psf1TableTrailingByte", Psf1(2, 16, 256, Psf1Table(256) + "\xFF"),
     "The PSF file has 1 byte after its font."},
    {"Psf1TableOverruns", Psf1(2, 16, 256, Psf1Table(255)), kTableOverruns},
    {"Psf1TableCutInAValue", Psf1(2, 16, 256, Psf1Table(256).substr(0, 1023)), kTableOverruns},
    {"Psf1TableMissing", Psf1(2, 16, 256, ""), kTableOverruns},
    {"Psf1TableSurrogate", Psf1(2, 16, 256, Psf1Table(256, Le16(0xD83D) + Le16(0xFFFF))),
     "The PSF file's Unicode table holds U+D83D, half of a UTF-16 pair and no character."},
    {"Psf2", Psf2({}, Psf2Table(256)), "", 32},
    {"Psf2WithoutTable", Psf2(With([](Psf2Shape& s) { s.flags = 0; }), ""), "", 32, 8, 16, 256, false},
    {"Psf2LongerHeader", Psf2(With([](Psf2Shape& s) { s.header_size = 40; }), Psf2Table(256)), "", 40},
    {"Psf2Of16x32With512Glyphs", Psf2(Sized(16, 32, 512), Psf2Table(512)), "", 32, 16, 32, 512},
    {"Psf2Of32x32", Psf2(Sized(32, 32), Psf2Table(256)), "", 32, 32, 32},
    {"Psf2OfOneGlyph", Psf2(With([](Psf2Shape& s) { s.count = 1; }), Psf2Table(1)), "", 32, 8, 16, 1},
    {"Psf2Version1", Psf2(With([](Psf2Shape& s) { s.version = 1; }), Psf2Table(256)),
     "The PSF2 file has version 1; only version 0 exists."},
    {"Psf2HeaderTooShort", Psf2(With([](Psf2Shape& s) { s.header_size = 16; }), Psf2Table(256)),
     "The PSF2 file's header claims 16 bytes; a PSF2 header has at least 32."},
    {"Psf2HeaderBeyondTheFile", Psf2(With([](Psf2Shape& s) { s.header_size = 0xFFFFFFF0; }), ""),
     "The PSF file is cut short: its font needs 4294971376 bytes, the file has 4128."},
    {"Psf2GlyphBytesDisagree", Psf2(With([](Psf2Shape& s) { s.glyph_bytes = 17; }), Psf2Table(256)),
     "The PSF2 file's glyphs of 8x16 cannot take 17 bytes each."},
    {"Psf2Of64x64", Psf2(Sized(64, 64), Psf2Table(256)),
     "The PSF2 font's glyphs are 64x64; fonts of up to 32x32 pixels convert."},
    {"Psf2Of32x64", Psf2(Sized(32, 64), Psf2Table(256)),
     "The PSF2 font's glyphs are 32x64; fonts of up to 32x32 pixels convert."},
    {"Psf2NoColumns", Psf2(Sized(0, 16), Psf2Table(256)),
     "The PSF2 font's glyphs are 0x16; fonts of up to 32x32 pixels convert."},
    {"Psf2HugeSizes", Psf2({0, 32, 1, 256, 16, 0xFFFFFFFF, 0xFFFFFFFF}, ""),
     "The PSF2 file's glyphs of 4294967295x4294967295 cannot take 16 bytes each."},
    {"Psf2NoGlyphs", Psf2(With([](Psf2Shape& s) { s.count = 0; }), ""),
     "The PSF2 font has 0 glyphs; fonts of 1 to 512 glyphs convert."},
    {"Psf2Of513Glyphs", Psf2(With([](Psf2Shape& s) { s.count = 513; }), Psf2Table(513)),
     "The PSF2 font has 513 glyphs; fonts of 1 to 512 glyphs convert."},
    {"Psf2OfFourBillionGlyphs", Psf2(With([](Psf2Shape& s) { s.count = 0xFFFFFFFF; }), ""),
     "The PSF2 font has 4294967295 glyphs; fonts of 1 to 512 glyphs convert."},
    {"Psf2TableOverruns", Psf2({}, Psf2Table(256).substr(0, 300)), kTableOverruns},
    {"Psf2TableBrokenUtf8", Psf2({}, Psf2Table(256, "\xC0\x80\xFF")), kBrokenUtf8},
    {"Psf2TableSurrogateInUtf8", Psf2({}, Psf2Table(256, "\xED\xA0\xBD\xFF")), kBrokenUtf8},
    {"Psf2TableBeyondUnicode", Psf2({}, Psf2Table(256, "\xF4\x90\x80\x80\xFF")), kBrokenUtf8},
    {"Psf2TableCutInACharacter", Psf2({}, Psf2Table(255) + "\xD0"), kTableOverruns},
    {"Psf2TableOfTooManyCharacters", Psf2({}, Psf2Table(256, std::string(65537, 'a') + "\xFF")),
     "The PSF file's Unicode table names more than 65536 characters; no console font has that many."},
    {"Psf2TrailingBytes", Psf2({}, Psf2Table(256) + "\n\n"), "The PSF file has 2 bytes after its font."},
    {"Psf2WithoutTableTrailingBytes", Psf2(With([](Psf2Shape& s) { s.flags = 0; }), "a\xFF"),
     "The PSF file has 2 bytes after its font."},
    {"Psf2CutInItsHeader", Psf2({}, "").substr(0, 20),
     "The PSF file is cut short: its font needs 32 bytes, the file has 20."},
    {"NoPsf", "\x36\x05\x02\x10",
     "The file is no PSF font: it starts with neither 36h 04h nor 72h B5h 4Ah 86h."},
};

class PsfReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PsfReadTest, ReadsOrRefuses) {
  const ReadCase& c = GetParam();
  const FontRead read = ReadPsf(c.bytes);
  EXPECT_EQ(read.refusal, c.refusal);
  if (!c.refusal.empty()) return;
  const BitmapFont& font = read.font;
  EXPECT_EQ(font.width, c.width);
  EXPECT_EQ(font.height, c.height);
  EXPECT_EQ(font.Count(), c.count);
  const size_t glyph_bytes = static_cast<size_t>(c.count) * static_cast<size_t>(font.GlyphBytes());
  EXPECT_EQ(std::string(font.bits.begin(), font.bits.end()), c.bytes.substr(c.glyphs_at, glyph_bytes));
  EXPECT_EQ(font.has_table, c.has_table);
  EXPECT_EQ(font.names.size(), c.has_table ? static_cast<size_t>(c.count) : 0u);
  EXPECT_EQ(font.descent, -1);
  EXPECT_FALSE(font.has_comment);
  EXPECT_EQ(font.psf.version, IsPsf1(c.bytes) ? 1 : 2);
  // What was read writes back as it was.
  EXPECT_EQ(WritePsf(font, font.psf.version), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, PsfReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- The names of a glyph as its table entry gives them.

struct EntryCase {
  const char* name;
  std::string psf1_entry;  // up to and with FFFFh
  std::string psf2_entry;  // up to and with FFh
  UnicodeNames names;
  bool written_back = true;  // the names write the entry as it was
};

std::string Psf1Entry(std::initializer_list<uint32_t> values) {
  std::string entry;
  for (const uint32_t value : values) entry += Le16(value);
  return entry;
}

const EntryCase kEntryCases[] = {
    {"None", Psf1Entry({0xFFFF}), "\xFF", {}},
    {"OneCodePoint", Psf1Entry({0x416, 0xFFFF}), "\xD0\x96\xFF", {U"\u0416"}},
    {"SeveralCodePoints",
     Psf1Entry({0x20, 0xA0, 0x2007, 0xFFFF}),
     " \xC2\xA0\xE2\x80\x87\xFF",
     {U" ", U"\u00A0", U"\u2007"}},
    {"CodePointAndSequence",
     Psf1Entry({0xC5, 0xFFFE, 0x41, 0x30A, 0xFFFF}),
     "\xC3\x85\xFE"
     "A\xCC\x8A\xFF",
     {U"\u00C5", U"A\u030A"}},
    {"TwoSequences",
     Psf1Entry({0xFFFE, 0x65, 0x301, 0xFFFE, 0x65, 0x300, 0x301, 0xFFFF}),
     "\xFE"
     "e\xCC\x81\xFE"
     "e\xCC\x80\xCC\x81\xFF",
     {U"e\u0301", U"e\u0300\u0301"}},
    {"CodePointAfterASequence",
     Psf1Entry({0xFFFE, 0x65, 0x301, 0xFFFE, 0xE9, 0xFFFF}),
     "\xFE"
     "e\xCC\x81\xFE\xC3\xA9\xFF",
     {U"e\u0301", U"\u00E9"}},
    {"ASequenceOfOne", Psf1Entry({0xFFFE, 0xE9, 0xFFFF}), "\xFE\xC3\xA9\xFF", {U"\u00E9"}, false},
    {"AnEmptySequence", Psf1Entry({0x41, 0xFFFE, 0xFFFF}), "A\xFE\xFF", {U"A"}, false},
    {"ControlsAndTheReplacement",
     Psf1Entry({0x0, 0x1F, 0xFFFD, 0xFFFF}),
     std::string("\0\x1F\xEF\xBF\xBD\xFF", 6),
     {std::u32string(1, U'\0'), U"\x1F", U"\uFFFD"}},
    {"BeyondTheBmpInPsf2",
     "",
     "\xF0\x9F\x98\x80\xFE\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xFF",
     {U"\U0001F600", U"\U0001F44D\U0001F3FD"}},
    {"MarksAsCharactersInPsf2", "", "\xEF\xBF\xBE\xEF\xBF\xBF\xFF", {U"\uFFFE", U"\uFFFF"}},
};

class PsfEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PsfEntryTest, NamesOfTheFirstGlyph) {
  const EntryCase& c = GetParam();
  for (const bool psf1 : {true, false}) {
    const std::string& entry = psf1 ? c.psf1_entry : c.psf2_entry;
    if (entry.empty()) continue;
    SCOPED_TRACE(psf1 ? "PSF1" : "PSF2");
    const bool sequence =
        std::any_of(c.names.begin(), c.names.end(), [](const UnicodeName& name) { return name.size() > 1; });
    const std::string file =
        psf1 ? Psf1(sequence ? 4 : 2, 16, 256, Psf1Table(256, entry)) : Psf2({}, Psf2Table(256, entry));
    const FontRead read = ReadPsf(file);
    ASSERT_EQ(read.refusal, "");
    ASSERT_EQ(read.font.names.size(), 256u);
    EXPECT_EQ(read.font.names[0], c.names);
    EXPECT_EQ(read.font.names[1], UnicodeNames{psf1 ? U"B" : U"\u0416"});
    const std::string written = WritePsf(read.font, psf1 ? 1 : 2);
    if (c.written_back) {
      EXPECT_EQ(written, file);
    }
    EXPECT_EQ(ReadPsf(written).font.names, read.font.names);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, PsfEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- Fonts of every shape written in both versions and read back.

BitmapFont TableFont(int width, int height, int count) {
  BitmapFont font = BlankFont(width, height, count);
  const std::string bits = Pattern(font.bits.size());
  std::copy(bits.begin(), bits.end(), font.bits.begin());
  // Every row's unused bits cleared, as the model keeps them.
  if (width % 8 != 0) {
    for (size_t last = static_cast<size_t>(font.RowBytes()) - 1; last < font.bits.size();
         last += static_cast<size_t>(font.RowBytes())) {
      font.bits[last] = static_cast<uint8_t>(font.bits[last] & (0xFF00 >> (width % 8)));
    }
  }
  font.has_table = true;
  font.names.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < font.names.size(); ++i)
    font.names[i] = {std::u32string(1, static_cast<char32_t>(0x400 + i))};
  return font;
}

struct ShapeCase {
  const char* name;
  BitmapFont font;
  int version;
  std::string header;  // the header the font gets
};

BitmapFont WithSequence(BitmapFont font) {
  font.names[3].push_back(U"e\u0301");
  return font;
}

BitmapFont WithoutTable(BitmapFont font) {
  font.has_table = false;
  font.names.clear();
  return font;
}

BitmapFont WithNameBeyondTheBmp(BitmapFont font) {
  font.names[0] = {U"\U0001F600"};
  return font;
}

const ShapeCase kShapeCases[] = {
    {"Psf1Of8x8", TableFont(8, 8, 256), 1, std::string("\x36\x04\x02\x08", 4)},
    {"Psf1Of8x14WithoutTable", WithoutTable(TableFont(8, 14, 256)), 1, std::string("\x36\x04\x00\x0E", 4)},
    {"Psf1Of512", TableFont(8, 16, 512), 1, std::string("\x36\x04\x03\x10", 4)},
    {"Psf1WithSequences", WithSequence(TableFont(8, 16, 256)), 1, std::string("\x36\x04\x04\x10", 4)},
    {"Psf1Of512WithSequences", WithSequence(TableFont(8, 32, 512)), 1, std::string("\x36\x04\x05\x20", 4)},
    {"Psf2Of8x16", TableFont(8, 16, 256), 2, Psf2Header(Sized(8, 16, 256, 1))},
    {"Psf2Of16x32WithSequences", WithSequence(TableFont(16, 32, 512)), 2, Psf2Header(Sized(16, 32, 512, 1))},
    {"Psf2Of12x24", TableFont(12, 24, 256), 2, Psf2Header(Sized(12, 24, 256, 1))},
    {"Psf2Of5x8WithoutTable", WithoutTable(TableFont(5, 8, 100)), 2, Psf2Header(Sized(5, 8, 100, 0))},
    {"Psf2Of32x1BeyondTheBmp", WithNameBeyondTheBmp(TableFont(32, 1, 3)), 2, Psf2Header(Sized(32, 1, 3, 1))},
};

class PsfShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PsfShapeTest, WritesAsKbdAndReadsBack) {
  const ShapeCase& c = GetParam();
  const std::string written = WritePsf(c.font, c.version);
  EXPECT_EQ(written.substr(0, c.header.size()), c.header);
  EXPECT_EQ(written.substr(c.header.size(), c.font.bits.size()),
            std::string(c.font.bits.begin(), c.font.bits.end()));
  const FontRead read = ReadPsf(written);
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(read.font.width, c.font.width);
  EXPECT_EQ(read.font.height, c.font.height);
  EXPECT_EQ(read.font.bits, c.font.bits);
  EXPECT_EQ(read.font.has_table, c.font.has_table);
  EXPECT_EQ(read.font.names, c.font.names);
  EXPECT_EQ(read.font.psf.version, c.version);
  EXPECT_EQ(WritePsf(read.font, c.version), written);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PsfShapeTest, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- The header's details: kept in their own version, changed only where the
// font asks for it, left behind in the other.

struct DetailsCase {
  const char* name;
  std::string file;
  void (*change)(BitmapFont&);
  int version;
  std::string header;
};

void Unchanged(BitmapFont&) {}
void AddSequence(BitmapFont& font) { font.names[1].push_back(U"e\u0301"); }
void DropTable(BitmapFont& font) {
  font.has_table = false;
  font.names.clear();
}
void AddTable(BitmapFont& font) {
  font.has_table = true;
  font.names.assign(static_cast<size_t>(font.Count()), {U"x"});
}
void DoubleWithTable(BitmapFont& font) {
  font.bits.resize(font.bits.size() * 2);
  AddTable(font);
}
void Halve(BitmapFont& font) {
  font.bits.resize(font.bits.size() / 2);
  font.names.resize(static_cast<size_t>(font.Count()));
}

const std::string kMode4 = Psf1(4, 16, 256, Psf1Table(256));
const std::string kOddPsf2 = Psf2({0, 40, 0x31, 256, 16, 16, 8}, Psf2Table(256));  // flags beyond bit 0

const DetailsCase kDetailsCases[] = {
    {"Psf1Mode4WithoutSequencesStays", kMode4, Unchanged, 1, kMode4.substr(0, 4)},
    {"Psf1Mode2GetsSequences", Psf1(2, 16, 256, Psf1Table(256)), AddSequence, 1,
     std::string("\x36\x04\x04\x10", 4)},
    {"Psf1Mode4LosesItsTable", kMode4, DropTable, 1, std::string("\x36\x04\x00\x10", 4)},
    {"Psf1Mode0GetsATable", Psf1(0, 16, 256, ""), AddTable, 1, std::string("\x36\x04\x02\x10", 4)},
    {"Psf1Mode4Grows", kMode4, DoubleWithTable, 1, std::string("\x36\x04\x05\x10", 4)},
    {"Psf1Mode3Shrinks", Psf1(3, 16, 512, Psf1Table(512)), Halve, 1, std::string("\x36\x04\x02\x10", 4)},
    {"Psf1Mode4AsPsf2", kMode4, Unchanged, 2, Psf2Header(Sized(8, 16, 256, 1))},
    {"Psf2FlagsAndHeaderStay", kOddPsf2, Unchanged, 2, kOddPsf2.substr(0, 40)},
    {"Psf2LosesItsTable", kOddPsf2, DropTable, 2, Psf2Header({0, 40, 0x30, 256, 16, 16, 8})},
    {"Psf2Grows", kOddPsf2, DoubleWithTable, 2, Psf2Header({0, 40, 0x31, 512, 16, 16, 8})},
    {"Psf2AsPsf1", kOddPsf2, AddTable, 1, std::string("\x36\x04\x02\x10", 4)},
};

class PsfDetailsTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(PsfDetailsTest, HeaderWritten) {
  const DetailsCase& c = GetParam();
  FontRead read = ReadPsf(c.file);
  ASSERT_EQ(read.refusal, "");
  c.change(read.font);
  const std::string written = WritePsf(read.font, c.version);
  EXPECT_EQ(written.substr(0, c.header.size()), c.header);
  const FontRead again = ReadPsf(written);
  ASSERT_EQ(again.refusal, "");
  EXPECT_EQ(again.font.names, read.font.names);
  EXPECT_EQ(again.font.bits, read.font.bits);
}

INSTANTIATE_TEST_SUITE_P(Details, PsfDetailsTest, ::testing::ValuesIn(kDetailsCases),
                         [](const ::testing::TestParamInfo<DetailsCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(PsfReadDetailsTest, KeepsTheHeaderDetails) {
  const FontRead read = ReadPsf(kOddPsf2);
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(read.font.psf.psf2_flags, 0x31u);
  EXPECT_EQ(read.font.psf.psf2_header_rest, std::string(8, '\x55'));
  EXPECT_EQ(ReadPsf(kMode4).font.psf.psf1_mode, 4);
}

// Bits right of a row's last pixel (noise in some real fonts) are drawn by
// no one, and written back as the file had them.
TEST(PsfReadDetailsTest, KeepsTheBitsPastEachRow) {
  const std::string header = Psf2Header(Sized(9, 2, 1, 0));
  const FontRead read = ReadPsf(header + std::string("\x00\xFF\x0E\x95", 4));
  ASSERT_EQ(read.refusal, "");
  EXPECT_EQ(WritePsf(read.font, 2), header + std::string("\x00\xFF\x0E\x95", 4));
}

struct FitsCase {
  const char* name;
  BitmapFont font;
  bool fits;
};

BitmapFont Named(BitmapFont font, UnicodeName name) {
  font.names[7].push_back(std::move(name));
  return font;
}

const FitsCase kFitsCases[] = {
    {"Of8x16", TableFont(8, 16, 256), true},
    {"Of512", TableFont(8, 32, 512), true},
    {"WithoutTable", WithoutTable(TableFont(8, 1, 512)), true},
    {"WithSequence", WithSequence(TableFont(8, 16, 256)), true},
    {"NineWide", TableFont(9, 16, 256), false},
    {"Of16x32", TableFont(16, 32, 256), false},
    {"Of300", TableFont(8, 16, 300), false},
    {"Of255", WithoutTable(TableFont(8, 16, 255)), false},
    {"NamedUFFFD", Named(TableFont(8, 16, 256), U"\uFFFD"), true},
    {"NamedUFFFE", Named(TableFont(8, 16, 256), U"\uFFFE"), false},
    {"NamedUFFFF", Named(TableFont(8, 16, 256), U"a\uFFFF"), false},
    {"NamedBeyondTheBmp", Named(TableFont(8, 16, 256), U"\U00010000"), false},
};

class PsfFitsTest : public ::testing::TestWithParam<FitsCase> {};

TEST_P(PsfFitsTest, FitsPsf1) { EXPECT_EQ(FitsPsf1(GetParam().font), GetParam().fits); }

INSTANTIATE_TEST_SUITE_P(Fonts, PsfFitsTest, ::testing::ValuesIn(kFitsCases),
                         [](const ::testing::TestParamInfo<FitsCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- Debian's console fonts.

// The file's bytes, inflated when it is gzipped.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  if (!platform::IsGzip(file.str())) return file.str();
  std::string bytes;
  EXPECT_EQ(platform::Gunzip(file.str(), size_t{1} << 24, bytes), platform::GunzipResult::kDone);
  return bytes;
}

TEST(PsfDebianTest, EveryFontReadsAndWritesBackAsItWas) {
  // kbd's and console-setup's fonts (gzipped), console-cyrillic's (plain).
  const std::filesystem::path folders[] = {"/usr/share/consolefonts", "/usr/share/console-cyrillic"};
  if (!std::filesystem::is_directory(folders[0])) GTEST_SKIP() << "no " << folders[0];
  // Fonts Debian ships that the model cannot take: too big, or with a stray
  // byte after the table that kbd's setfont refuses too.
  const std::map<std::string, std::string> refused = {
      {"spleen-32x64.psfu.gz", "The PSF2 font's glyphs are 32x64; fonts of up to 32x32 pixels convert."},
      {"lat5u-16.psf.gz", "The PSF file has 1 byte after its font."},
  };
  for (const std::filesystem::path& folder : folders) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (name.find(".psf") == std::string::npos) continue;
      SCOPED_TRACE(name);
      const std::string bytes = FileBytes(entry.path());
      const FontRead read = ReadPsf(bytes);
      const auto known = refused.find(name);
      EXPECT_EQ(read.refusal, known == refused.end() ? "" : known->second);
      if (read.Refused()) continue;
      EXPECT_EQ(WritePsf(read.font, read.font.psf.version), bytes);
      if (FitsPsf1(read.font)) {
        EXPECT_EQ(ReadPsf(WritePsf(read.font, 1)).font.names, read.font.names);
      }
      EXPECT_EQ(ReadPsf(WritePsf(read.font, 2)).font.names, read.font.names);
    }
  }
}

}  // namespace
}  // namespace fontfile
