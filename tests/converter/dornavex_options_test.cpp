// dornavex's options and the inputs beyond the editor's size: a code page for
// fonts without a table, the height of bare fonts and of code page files, a
// large Unicode font chosen from by code page, compressed outputs.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/compression/gzip.h"
#include "tests/support/converter_fixtures.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Convert;
using testing_support::PatternFont;
using testing_support::RunResult;
using testing_support::Sandbox;

const std::string& kDone = testing_support::kConverterDone;

// The first code point of each glyph of a PSF1 font with a table.
std::map<int, unsigned> FirstNames(const std::string& psf) {
  std::map<int, unsigned> names;
  const int count = (psf[2] & 1) != 0 ? 512 : 256;
  size_t at = 4 + static_cast<size_t>(count) * static_cast<uint8_t>(psf[3]);
  for (int glyph = 0; glyph < count && at + 1 < psf.size(); ++glyph) {
    bool first = true;
    for (; at + 1 < psf.size(); at += 2) {
      const unsigned value = static_cast<uint8_t>(psf[at]) | static_cast<uint8_t>(psf[at + 1]) << 8;
      if (value == 0xFFFF) break;
      if (first) names[glyph] = value;
      first = false;
    }
    at += 2;
  }
  return names;
}

struct OptionRefusal {
  const char* name;
  std::vector<std::string> args;
  std::string line;
};

const OptionRefusal kOptionRefusals[] = {
    {"UnknownCodePage",
     {"font.dos", "out.psf", "--codepage", "999"},
     "Unknown code page \"999\": try 437, 850, 852, 866, 1251, KOI8-R or ISO8859-5."},
    {"MultibyteCodePage",
     {"font.dos", "out.psf", "--codepage=UTF-8"},
     "Unknown code page \"UTF-8\": try 437, 850, 852, 866, 1251, KOI8-R or ISO8859-5."},
    {"CodePageWithoutName",
     {"font.dos", "out.psf", "--codepage"},
     "Unknown code page \"\": try 437, 850, 852, 866, 1251, KOI8-R or ISO8859-5."},
    {"HeightTooLarge",
     {"font.dos", "out.psf", "--height", "33"},
     "No font has the height \"33\": give 1 to 32 scan lines."},
    {"HeightNoNumber",
     {"font.dos", "out.psf", "--height=x14"},
     "No font has the height \"x14\": give 1 to 32 scan lines."},
    {"BeforeTheNames",
     {"--height", "0", "font.dos", "out.psf"},
     "No font has the height \"0\": give 1 to 32 scan lines."},
};

class DornavexOptionRefusalTest : public ::testing::TestWithParam<OptionRefusal> {};

// One line, exit 1, and no output made: the input is not even opened.
TEST_P(DornavexOptionRefusalTest, SaysWhichValuesWorkAndWritesNothing) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  const RunResult run = Convert(box, GetParam().args);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, GetParam().line + "\n\n\n");
  EXPECT_FALSE(box.Exists("out.psf"));
}

INSTANTIATE_TEST_SUITE_P(Options, DornavexOptionRefusalTest, ::testing::ValuesIn(kOptionRefusals),
                         [](const ::testing::TestParamInfo<OptionRefusal>& test) {
                           return std::string(test.param.name);
                         });

struct CodePageCase {
  const char* name;
  const char* codepage;  // nullptr: none given
  int position;
  unsigned code_point;
};

const CodePageCase kCodePages[] = {
    {"DefaultIs866", nullptr, 0x80, 0x0410},
    {"Cp437", "437", 0x80, 0x00C7},
    {"Cp850", "850", 0x9B, 0x00F8},
    {"Cp1251", "1251", 0xC0, 0x0410},
    {"Koi8r", "KOI8-R", 0xC1, 0x0430},
    {"Iso8859_5", "ISO8859-5", 0xB0, 0x0410},
    {"PicturesInEveryPage", "KOI8-R", 0x01, 0x263A},
};

class DornavexCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

// A font without a table takes the table of the code page named.
TEST_P(DornavexCodePageTest, GivesABareFontItsTable) {
  const CodePageCase& c = GetParam();
  Sandbox box;
  box.Write("font.dos", PatternFont());
  std::vector<std::string> args = {"font.dos", "out.psf"};
  if (c.codepage != nullptr) args.insert(args.end(), {"--codepage", c.codepage});
  const RunResult run = Convert(box, args);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string psf = box.Read("out.psf");
  EXPECT_EQ(psf.substr(4, 4096), PatternFont());
  EXPECT_EQ(FirstNames(psf)[c.position], c.code_point);
}

INSTANTIATE_TEST_SUITE_P(Pages, DornavexCodePageTest, ::testing::ValuesIn(kCodePages),
                         [](const ::testing::TestParamInfo<CodePageCase>& test) {
                           return std::string(test.param.name);
                         });

struct BareCase {
  const char* name;
  size_t bytes;
  std::vector<std::string> options;
  int height;
  int glyphs;
};

const BareCase kBareFonts[] = {
    {"Of8x14", 256 * 14, {}, 14, 256},
    {"Of8x8", 256 * 8, {}, 8, 256},
    {"Of512x14", 512 * 14, {"--height", "14"}, 14, 512},
    {"Of512x20", 512 * 20, {}, 20, 512},
    {"Of4096StaysEightBySixteen", 4096, {}, 16, 256},
    {"Of4096AsHeightEight", 4096, {"--height", "8"}, 8, 512},
    {"Of8192AsHeightSixteen", 8192, {"--height", "16"}, 16, 512},
    {"Of8192AsHeightThirtyTwo", 8192, {"--height=32"}, 32, 256},
};

class DornavexBareFontTest : public ::testing::TestWithParam<BareCase> {};

TEST_P(DornavexBareFontTest, TakesItsHeightFromItsLength) {
  const BareCase& c = GetParam();
  Sandbox box;
  std::string glyphs;
  while (glyphs.size() < c.bytes) glyphs += PatternFont();
  glyphs.resize(c.bytes);
  box.Write("font.bin", glyphs);
  std::vector<std::string> args = {"font.bin", "out.psf"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult run = Convert(box, args);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, "Changing type: DOS format --> PSF format.\n" + kDone);
  const std::string psf = box.Read("out.psf");
  EXPECT_EQ(psf[2] & 1, c.glyphs == 512 ? 1 : 0);
  EXPECT_EQ(psf[3], c.height);
  EXPECT_EQ(psf.substr(4, c.bytes), glyphs);
  // And back to a bare font of the same bytes.
  ASSERT_EQ(Convert(box, {"out.psf", "back.raw"}).exit_code, 0);
  EXPECT_EQ(box.Read("back.raw"), glyphs);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DornavexBareFontTest, ::testing::ValuesIn(kBareFonts),
                         [](const ::testing::TestParamInfo<BareCase>& test) {
                           return std::string(test.param.name);
                         });

// The two names alone keep the converter's own two directions: a bare font of
// another height is still read as 4096 bytes, and fails as a short read.
TEST(DornavexOptionsTest, TheTwoNameFormToNativeStaysAsItWas) {
  Sandbox box;
  box.Write("font.bin", std::string(256 * 14, '\x18'));
  const RunResult run = Convert(box, {"font.bin", "out.fnt"});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_TRUE(run.out.starts_with("Changing type: DOS format --> TULKA format.\n")) << run.out;
}

// kbd's code page files: the font of the height asked, its table from the
// code page the file is for.
TEST(DornavexOptionsTest, ACodePageFileGivesTheFontOfTheHeightAsked) {
  const fs::path cp = "/usr/share/consolefonts/737.cp";
  if (!fs::exists(cp)) GTEST_SKIP() << cp << " is not installed (package kbd)";
  Sandbox box;
  for (const auto& [height, args] : std::vector<std::pair<int, std::vector<std::string>>>{
           {16, {cp.string(), "out.psf"}},
           {14, {cp.string(), "out.psf", "--height", "14"}},
           {8, {cp.string(), "out.psf", "--height", "8"}}}) {
    SCOPED_TRACE(height);
    const RunResult run = Convert(box, args);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, "Changing type: CPI format --> PSF format.\n" + kDone);
    const std::string psf = box.Read("out.psf");
    EXPECT_EQ(psf[3], height);
    EXPECT_EQ(FirstNames(psf)[0x80], 0x0391u);  // code page 737: Greek capital alpha
  }
  const RunResult none = Convert(box, {cp.string(), "none.psf", "--height", "10"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.out.find("no font of height 10"), std::string::npos) << none.out;
  EXPECT_FALSE(box.Exists("none.psf"));
}

// Unifont's hex has 57,000 glyphs: the code page's 256 are taken, 8 wide, and
// a line says how many were left out.
TEST(DornavexOptionsTest, UnifontGivesTheCodePagesGlyphs) {
  const fs::path hex = "/usr/share/unifont/unifont.hex";
  if (!fs::exists(hex)) GTEST_SKIP() << hex << " is not installed (package unifont)";
  Sandbox box;
  const RunResult run = Convert(box, {hex.string(), "out.psf", "--codepage", "437"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with("Changing type: HEX format --> PSF format.\n")) << run.out;
  EXPECT_NE(run.out.find(" glyphs of the font are left out: code page 437 has no place for them.\n"),
            std::string::npos)
      << run.out;
  const std::string psf = box.Read("out.psf");
  EXPECT_EQ(psf.substr(0, 4), std::string("\x36\x04\x02\x10", 4));
  EXPECT_EQ(FirstNames(psf)[0x80], 0x00C7u);
}

// What console-setup ships: a gzip file that holds the PSF.
TEST(DornavexOptionsTest, ACompressedOutputHoldsTheFormatItsNameSays) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  for (const char* name : {"out.psf", "out.psf2", "out.bdf"}) {
    ASSERT_EQ(Convert(box, {"font.dos", name}).exit_code, 0);
    const std::string gz = std::string(name) + ".GZ";
    ASSERT_EQ(Convert(box, {"font.dos", gz}).exit_code, 0);
    std::string inflated;
    ASSERT_EQ(platform::Gunzip(box.Read(gz), 1 << 20, inflated), platform::GunzipResult::kDone) << name;
    EXPECT_EQ(inflated, box.Read(name));
  }
}

// A Unicode BDF of more glyphs than any output holds: 513 glyphs from U+0410
// on, each its own bitmap.
std::string WideUnicodeBdf() {
  std::string bdf =
      "STARTFONT 2.1\nCOMMENT Made for the test\nFONT "
      "-Test-Wide-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
      "SIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 4\nFOUNDRY \"Test\"\nFONT_ASCENT 12\n"
      "FONT_DESCENT 4\nCHARSET_REGISTRY \"ISO10646\"\nENDPROPERTIES\nCHARS 513\n";
  char line[64];
  for (int glyph = 0; glyph < 513; ++glyph) {
    std::snprintf(line, sizeof line, "STARTCHAR g%d\nENCODING %d\n", glyph, 0x410 + glyph);
    bdf += line;
    bdf += "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n";
    for (int row = 0; row < 16; ++row) {
      std::snprintf(line, sizeof line, "%02X\n", (glyph + row) & 0xFF);
      bdf += line;
    }
    bdf += "ENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

// Code page 866's glyphs are taken, the rest counted; the BDF written keeps
// the font's FONT name, properties, comment and glyph names.
TEST(DornavexOptionsTest, ALargeUnicodeBdfGivesTheCodePagesGlyphsAndKeepsItsHeader) {
  Sandbox box;
  box.Write("wide.bdf", WideUnicodeBdf());
  const RunResult run = Convert(box, {"wide.bdf", "out.bdf"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // The 64 letters А-я and ё, є, ї, ў are code page 866's.
  EXPECT_EQ(run.out,
            "Changing type: BDF format --> BDF format.\n"
            "445 glyphs of the font are left out: code page 866 has no place for them.\n" +
                kDone);
  const std::string bdf = box.Read("out.bdf");
  for (const char* kept :
       {"COMMENT Made for the test\n", "FONT -Test-Wide-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n",
        "FOUNDRY \"Test\"\n", "STARTCHAR g0\nENCODING 1040\nSWIDTH 500 0\n"}) {
    EXPECT_NE(bdf.find(kept), std::string::npos) << kept;
  }
  ASSERT_EQ(Convert(box, {"out.bdf", "out.fnt"}).exit_code, 0);
  // Glyph 80h of code page 866 is А, the font's first glyph.
  EXPECT_EQ(box.Read("out.fnt").substr(48 + 0x80 * 16, 2), std::string("\x00\x01", 2));
}

}  // namespace
