// Code page files read in memory: FONT files of two pages in both layouts DOS
// knows, a DRFONT file whose pages share glyphs, kbd's .cp files Debian
// installs, and each kind of damage refused with its line.

#include "fontfile/cpi_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace fontfile {
namespace {

std::string Le16(uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}
std::string Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }
std::string Byte(int value) { return std::string(1, static_cast<char>(value)); }

// Row `row` of glyph `glyph` of the font of a page and height, different for
// every page, height and glyph.
uint8_t PatternRow(int page, int height, int glyph, int row) {
  return static_cast<uint8_t>(glyph * 7 + row * 13 + height * 3 + page);
}

std::string Glyphs(int page, int height, int count = 256) {
  std::string glyphs;
  for (int glyph = 0; glyph < count; ++glyph) {
    for (int row = 0; row < height; ++row) glyphs += static_cast<char>(PatternRow(page, height, glyph, row));
  }
  return glyphs;
}

std::string FontFileHeader(uint32_t info = 0x17) {
  return "\377FONT   " + std::string(8, '\0') + Le16(1) + Byte(1) + Le32(info);
}

std::string Entry(uint32_t next, int device, int page, uint32_t data) {
  return Le16(28) + Le32(next) + Le16(static_cast<uint32_t>(device)) + "EGA     " +
         Le16(static_cast<uint32_t>(page)) + std::string(6, '\0') + Le32(data);
}

std::string FontData(int page, const std::vector<int>& heights) {
  std::string fonts;
  for (const int height : heights)
    fonts += Byte(height) + Byte(8) + Le16(0) + Le16(256) + Glyphs(page, height);
  return Le16(1) + Le16(static_cast<uint32_t>(heights.size())) + Le16(static_cast<uint32_t>(fonts.size())) +
         fonts;
}

struct PageSpec {
  int number;
  std::vector<int> heights;
  int device = 1;
};

// Each page's entry followed by its fonts, the entry pointing past them.
std::string InterleavedFile(const std::vector<PageSpec>& pages) {
  std::string file = FontFileHeader() + Le16(static_cast<uint32_t>(pages.size()));
  for (const PageSpec& page : pages) {
    const std::string data = FontData(page.number, page.heights);
    const uint32_t at = static_cast<uint32_t>(file.size());
    file += Entry(at + 28 + static_cast<uint32_t>(data.size()), page.device, page.number, at + 28) + data;
  }
  return file;
}

// All entries first, the last one's next 0, then all fonts.
std::string HeadersFirstFile(const std::vector<PageSpec>& pages) {
  std::string datas;
  std::vector<uint32_t> data_at;
  const uint32_t first_data = 0x17 + 2 + 28 * static_cast<uint32_t>(pages.size());
  for (const PageSpec& page : pages) {
    data_at.push_back(first_data + static_cast<uint32_t>(datas.size()));
    datas += FontData(page.number, page.heights);
  }
  std::string file = FontFileHeader() + Le16(static_cast<uint32_t>(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    const uint32_t next = i + 1 == pages.size() ? 0 : static_cast<uint32_t>(file.size()) + 28;
    file += Entry(next, pages[i].device, pages[i].number, data_at[i]);
  }
  return file + datas;
}

const std::vector<PageSpec> kTwoPages = {{437, {16, 14, 8}}, {850, {16, 8}}};

void ExpectPattern(const FontRead& read, int page, int height) {
  ASSERT_FALSE(read.Refused()) << read.refusal;
  EXPECT_EQ(read.font.width, 8);
  EXPECT_EQ(read.font.height, height);
  ASSERT_EQ(read.font.Count(), 256);
  EXPECT_FALSE(read.font.has_table);
  EXPECT_EQ(read.font.descent, -1);
  for (int glyph = 0; glyph < 256; ++glyph) {
    for (int row = 0; row < height; ++row) {
      ASSERT_EQ(read.font.Glyph(glyph)[row], PatternRow(page, height, glyph, row)) << glyph << " " << row;
    }
  }
}

struct ChoiceCase {
  const char* name;
  bool headers_first;
  int height;
  std::optional<int> page;
  int page_read;
};

const ChoiceCase kChoices[] = {
    {"FirstPageByDefault", false, 16, std::nullopt, 437},
    {"FirstPageOfHeight14", false, 14, std::nullopt, 437},
    {"SecondPage", false, 8, 850, 850},
    {"HeadersFirstFirstPage", true, 8, std::nullopt, 437},
    {"HeadersFirstSecondPage", true, 16, 850, 850},
};

class CpiChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CpiChoiceTest, ReadsThePageAndHeightAsked) {
  const ChoiceCase& test = GetParam();
  const std::string file = test.headers_first ? HeadersFirstFile(kTwoPages) : InterleavedFile(kTwoPages);
  ASSERT_TRUE(IsCpi(file.substr(0, 48)));
  int page_used = -1;
  ExpectPattern(ReadCpi(file, test.height, test.page, page_used), test.page_read, test.height);
  EXPECT_EQ(page_used, test.page_read);
}

INSTANTIATE_TEST_SUITE_P(Choices, CpiChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& test) {
                           return std::string(test.param.name);
                         });

// Printer pages, and a dummy entry without fonts at the end, are passed over.
TEST(CpiReadTest, PassesOverPrinterPagesAndEmptyEntries) {
  std::string file = HeadersFirstFile({{437, {8}, 2}, {852, {16, 8}}, {0, {}}});
  // The third entry points at no font data.
  const size_t third = 0x17 + 2 + 2 * 28;
  file.replace(third + 0x18, 4, Le32(0));
  int page_used = -1;
  ExpectPattern(ReadCpi(file, 8, std::nullopt, page_used), 852, 8);
  EXPECT_EQ(page_used, 852);
  EXPECT_EQ(ReadCpi(file, 8, 437, page_used).refusal,
            "The code page file holds no code page 437; it holds 852.");
}

// A DRFONT file: two pages index one set of glyphs for each height.
std::string DrFontFile() {
  const std::vector<int> heights = {16, 8};
  const uint32_t info = 0x18 + 5 * 2;
  std::string header = "\177DRFONT " + std::string(8, '\0') + Le16(1) + Byte(1) + Le32(info);
  header += Byte(2) + Byte(16) + Byte(8);
  const uint32_t entries_at = info + 2;
  const uint32_t data_bytes = 6 + 2 * 6 + 512;
  const uint32_t datas_at = entries_at + 2 * 28;
  const uint32_t glyphs_at = datas_at + 2 * data_bytes;
  header += Le32(glyphs_at) + Le32(glyphs_at + 256 * 16);
  std::string file = header + Le16(2);
  file += Entry(entries_at + 28, 1, 437, datas_at) + Entry(0, 1, 850, datas_at + data_bytes);
  for (const bool reversed : {false, true}) {
    file += Le16(2) + Le16(2) + Le16(data_bytes);
    for (const int height : heights) file += Byte(height) + Byte(8) + Le16(0) + Le16(256);
    for (uint32_t c = 0; c < 256; ++c) file += Le16(reversed ? 255 - c : c);
  }
  return file + Glyphs(0, 16) + Glyphs(0, 8);
}

TEST(CpiReadTest, ReadsDrFontsIndexedGlyphs) {
  const std::string file = DrFontFile();
  ASSERT_TRUE(IsCpi(file.substr(0, 48)));
  int page_used = -1;
  ExpectPattern(ReadCpi(file, 16, std::nullopt, page_used), 0, 16);
  EXPECT_EQ(page_used, 437);
  const FontRead reversed = ReadCpi(file, 8, 850, page_used);
  ASSERT_FALSE(reversed.Refused()) << reversed.refusal;
  EXPECT_EQ(page_used, 850);
  for (int glyph = 0; glyph < 256; ++glyph) {
    EXPECT_EQ(reversed.font.Glyph(glyph)[3], PatternRow(0, 8, 255 - glyph, 3)) << glyph;
  }
}

std::string Damage(std::string file, size_t at, const std::string& bytes) {
  return file.replace(at, bytes.size(), bytes);
}

struct RefusalCase {
  const char* name;
  std::string file;
  int height;
  std::optional<int> page;
  std::string refusal;
};

// The interleaved file of kTwoPages: its first entry at 19h, its font data at
// 35h; the second entry after the three fonts of 437.
const size_t kFirstEntry = 0x19;
const size_t kFirstData = kFirstEntry + 28;
const size_t kSecondEntry = kFirstData + 6 + 3 * 6 + 256 * (16 + 14 + 8);

const RefusalCase kRefusals[] = {
    {"NoSuchPage", InterleavedFile(kTwoPages), 16, 852,
     "The code page file holds no code page 852; it holds 437 and 850."},
    {"NoSuchHeight", InterleavedFile(kTwoPages), 10, std::nullopt,
     "The code page file holds no font of height 10 for code page 437; it holds 16, 14 and 8."},
    {"NoSuchHeightOnThatPage", InterleavedFile(kTwoPages), 14, 850,
     "The code page file holds no font of height 14 for code page 850; it holds 16 and 8."},
    {"HeightOutsideTheModel", InterleavedFile(kTwoPages), 0, std::nullopt,
     "Fonts of height 0 are not read; heights 1 to 32 are."},
    {"PrinterFontsOnly", InterleavedFile({{437, {8}, 2}}), 8, std::nullopt,
     "The code page file holds no screen font, only printer fonts."},
    {"HeaderCut", FontFileHeader().substr(0, 20), 16, std::nullopt,
     "The code page file is damaged: it ends inside its header."},
    {"InfoPastTheEnd", Damage(InterleavedFile(kTwoPages), 0x13, Le32(0x7FFFFFF0)), 16, std::nullopt,
     "The code page file is damaged: the count of its code pages lies past its end."},
    {"MoreEntriesThanThereAre", Damage(InterleavedFile(kTwoPages), 0x17, Le16(3)), 16, std::nullopt,
     "The code page file is damaged: its code page entry 3 cannot be found."},
    {"EntryCut", InterleavedFile(kTwoPages).substr(0, kFirstEntry + 20), 16, std::nullopt,
     "The code page file is damaged: its code page entry 1 cannot be found."},
    {"NextEntryNowhere", Damage(InterleavedFile(kTwoPages), kFirstEntry + 2, Le32(0xFFFFFFFF)), 16, 850,
     "The code page file is damaged: its code page entry 2 cannot be found."},
    {"FontDataPastTheEnd", Damage(InterleavedFile(kTwoPages), kFirstEntry + 0x18, Le32(0x12345678)), 16,
     std::nullopt, "The code page file is damaged: code page 437's fonts lie past its end."},
    {"TooManyFonts", Damage(InterleavedFile(kTwoPages), kFirstData + 2, Le16(300)), 16, std::nullopt,
     "The code page file is damaged: code page 437 claims 300 fonts."},
    {"UnknownVersion", Damage(InterleavedFile(kTwoPages), kFirstData, Le16(3)), 16, std::nullopt,
     "The code page file is damaged: code page 437's fonts are of version 3; 0 to 2 are known."},
    {"IndexedPageInFontFile", Damage(InterleavedFile(kTwoPages), kFirstData, Le16(2)), 16, std::nullopt,
     "The code page file is damaged: code page 437 has DRFONT's fonts in a FONT file."},
    {"LastFontCut", InterleavedFile(kTwoPages).substr(0, InterleavedFile(kTwoPages).size() - 1), 8, 850,
     "The code page file is damaged: code page 850's font of height 8 runs past its end."},
    {"FontsOfAPageRunPastTheEnd", Damage(InterleavedFile(kTwoPages), kFirstData + 6 + 4, Le16(0xFFFF)), 8,
     std::nullopt, "The code page file is damaged: code page 437's fonts lie past its end."},
    {"NarrowFont", Damage(InterleavedFile(kTwoPages), kFirstData + 6 + 1, Byte(6)), 16, std::nullopt,
     "The code page file's font of height 16 for code page 437 is 6 wide with 256 characters; only fonts 8 "
     "wide "
     "with 256 characters are read."},
    {"DrFontIndexPastTheGlyphs", Damage(DrFontFile(), DrFontFile().size() - 256 * 24 - 2, Le16(1000)), 16,
     850, "The code page file is damaged: code page 850's font of height 16 runs past its end."},
    {"DrFontHeightsDisagree", Damage(DrFontFile(), 0x18 + 10 + 2 + 56 + 6, Byte(14)), 16, std::nullopt,
     "The code page file is damaged: code page 437 has a font of height 14 where the file has one of 16."},
    {"NoCodePageFile", std::string(48, '\0'), 16, std::nullopt,
     "The file is no code page file: it starts with neither FFh \"FONT\" nor 7Fh \"DRFONT\"."},
};

class CpiRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CpiRefusalTest, RefusesWithALineThatSaysWhy) {
  const RefusalCase& test = GetParam();
  int page_used = -1;
  EXPECT_EQ(ReadCpi(test.file, test.height, test.page, page_used).refusal, test.refusal);
  EXPECT_EQ(page_used, -1);
}

INSTANTIATE_TEST_SUITE_P(Refusals, CpiRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& test) {
                           return std::string(test.param.name);
                         });

// kbd's .cp files: the page in the file's name, and the three fonts where
// setfont takes them (after the page's 40 bytes of headers, each font after
// 6 bytes of its own header).
TEST(CpiReadTest, ReadsEveryCodePageFileOfKbd) {
  const std::filesystem::path folder = "/usr/share/consolefonts";
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".cp") files.push_back(entry.path());
    }
  }
  if (files.empty()) GTEST_SKIP() << "no .cp files in " << folder << " (package console-data)";
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string file = testing_support::ReadFile(path);
    ASSERT_TRUE(IsCpi(file.substr(0, 48)));
    size_t at = 40;
    for (const int height : {16, 14, 8}) {
      int page_used = -1;
      const FontRead read = ReadCpi(file, height, std::nullopt, page_used);
      ASSERT_FALSE(read.Refused()) << read.refusal;
      EXPECT_EQ(std::to_string(page_used), path.stem().string());
      ASSERT_EQ(read.font.Count(), 256);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.font.bits.data()), read.font.bits.size()),
                file.substr(at, 256 * static_cast<size_t>(height)));
      at += 256 * static_cast<size_t>(height) + 6;
    }
    int page_used = -1;
    EXPECT_EQ(ReadCpi(file, 10, std::nullopt, page_used).refusal,
              "The code page file holds no font of height 10 for code page " + path.stem().string() +
                  "; it holds 16, 14 and 8.");
  }
}

struct BeginningCase {
  const char* name;
  std::string bytes;
  bool cpi;
};

std::string KbdCodePage() { return Entry(0, 1, 737, 0x12345) + FontData(737, {16, 14, 8}); }

const BeginningCase kBeginnings[] = {
    {"Font", InterleavedFile(kTwoPages).substr(0, 48), true},
    {"DrFont", DrFontFile().substr(0, 48), true},
    {"KbdCodePage", KbdCodePage().substr(0, 48), true},
    {"KbdCodePageOfVersion0", Damage(KbdCodePage(), 0x1C, Le16(0)).substr(0, 48), true},
    {"KbdCodePageForAPrinter", Damage(KbdCodePage(), 6, Le16(2)).substr(0, 48), false},
    {"KbdCodePageNarrow", Damage(KbdCodePage(), 0x23, Byte(6)).substr(0, 48), false},
    {"KbdCodePageCut", KbdCodePage().substr(0, 39), false},
    {"FontNt", "\377FONT.NT" + std::string(40, '\0'), false},
    {"BareFont", std::string(48, '\0'), false},
    {"Psf", "\x36\x04\x02\x10" + std::string(44, '\x7E'), false},
    {"Text", "STARTFONT 2.1\nFONT -misc-fixed-medium-r-normal--16-", false},
};

class CpiBeginningTest : public ::testing::TestWithParam<BeginningCase> {};

TEST_P(CpiBeginningTest, IsTakenForACodePageFileByItsHeaders) {
  EXPECT_EQ(IsCpi(GetParam().bytes), GetParam().cpi);
}

INSTANTIATE_TEST_SUITE_P(Beginnings, CpiBeginningTest, ::testing::ValuesIn(kBeginnings),
                         [](const ::testing::TestParamInfo<BeginningCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace fontfile
