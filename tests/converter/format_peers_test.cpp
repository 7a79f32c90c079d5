// The converter's PSF, BDF and hex files judged by the programs that use
// such fonts: kbd's psfxtable and setfont, FreeType, bdftopcf, FontForge and
// Unifont's own hex2bdf. Each
// test skips, saying which package is missing, where its peer is not
// installed; scripts/setup installs them all.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if TULKA_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include "tests/support/converter_fixtures.h"
#include "tests/support/font_peers.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Convert;
using testing_support::KernelFont;
using testing_support::PatternFont;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::Sandbox;
using testing_support::SetfontLoads;

constexpr size_t kGlyphBytes = 4096;

// A sandbox holding our font in the format of the extension, made from the
// pattern font by dornavex.
void MakeFont(const Sandbox& box, const std::string& name) {
  box.Write("font.dos", PatternFont());
  ASSERT_EQ(Convert(box, {"font.dos", name}).exit_code, 0);
}

// --- kbd ---

class PsfPeerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PsfPeerTest, PsfxtableReadsItsTableAndWritesTheFileBackIdentical) {
  REQUIRE_PROGRAM(psfxtable, "psfxtable", "kbd");
  Sandbox box;
  const std::string name = std::string("font") + GetParam();
  MakeFont(box, name);
  const RunResult run =
      RunTool(box, *psfxtable, {"-i", name, "-o", "back" + std::string(GetParam()), "-ot", "table.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(box.Read("back" + std::string(GetParam())), box.Read(name));
  const std::string table = box.Read("table.txt");
  for (const char* line : {"\n0x000\tU+fffd\n", "\n0x001\tU+263a\n", "\n0x041\tU+0041\n", "\n0x07f\tU+2302\n",
                           "\n0x086\tU+0416\n", "\n0x0ff\tU+00a0\n"}) {
    EXPECT_NE(table.find(line), std::string::npos) << line;
  }
}

TEST_P(PsfPeerTest, SetfontGivesTheKernelTheGlyphsAndTheUnicodeMap) {
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  Sandbox box;
  const std::string name = std::string("font") + GetParam();
  MakeFont(box, name);
  const KernelFont loaded = SetfontLoads(box, *setfont, *strace, box.Path(name));
  EXPECT_EQ(loaded.width, 8);
  EXPECT_EQ(loaded.height, 16);
  ASSERT_EQ(loaded.count, 256);
  // The kernel takes 32 scan lines a glyph; below the 16 of each, nothing.
  ASSERT_EQ(loaded.data.size(), 256u * 32);
  for (size_t glyph = 0; glyph < 256; ++glyph) {
    EXPECT_EQ(loaded.data.substr(glyph * 32, 16), PatternFont().substr(glyph * 16, 16)) << glyph;
    EXPECT_EQ(loaded.data.substr(glyph * 32 + 16, 16), std::string(16, '\0')) << glyph;
  }
  std::map<unsigned long, unsigned long> position_of(loaded.positions.begin(), loaded.positions.end());
  EXPECT_EQ(position_of[0xFFFD], 0x00u);
  EXPECT_EQ(position_of[0x263A], 0x01u);
  EXPECT_EQ(position_of[0x2302], 0x7Fu);
  EXPECT_EQ(position_of[0x0416], 0x86u);
  EXPECT_EQ(position_of[0x2592], 0xB1u);
  EXPECT_EQ(position_of[0x00A0], 0xFFu);
  // Every byte of the code page stands for at least its own character.
  std::set<unsigned long> positions;
  for (const auto& [code_point, position] : loaded.positions) positions.insert(position);
  EXPECT_EQ(positions.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PsfPeerTest, ::testing::Values(".psf", ".psf2"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           return std::string(test.param) == ".psf" ? "Psf1" : "Psf2";
                         });

// Debian's own fonts of other heights and counts, rebuilt by dornavex through
// BDF (every glyph and every name written out and read back), load into the
// console exactly as the originals do.
class DebianFontSetfontTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DebianFontSetfontTest, OursThroughBdfLoadsAsTheOriginal) {
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  const fs::path original = fs::path("/usr/share/consolefonts") / GetParam();
  if (!fs::exists(original)) GTEST_SKIP() << original << " is not installed (package console-setup-linux)";
  Sandbox box;
  ASSERT_EQ(Convert(box, {original.string(), "font.bdf"}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"font.bdf", "ours.psf"}).exit_code, 0);
  const KernelFont theirs = SetfontLoads(box, *setfont, *strace, original);
  const KernelFont ours = SetfontLoads(box, *setfont, *strace, box.Path("ours.psf"));
  EXPECT_GT(theirs.count, 0);
  EXPECT_EQ(ours.width, theirs.width);
  EXPECT_EQ(ours.height, theirs.height);
  EXPECT_EQ(ours.count, theirs.count);
  EXPECT_TRUE(ours.data == theirs.data);
  EXPECT_GT(theirs.positions.size(), 0u);
  EXPECT_TRUE(ours.positions == theirs.positions);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DebianFontSetfontTest,
                         ::testing::Values("Lat15-VGA8.psf.gz", "Lat15-Fixed14.psf.gz", "Uni2-Fixed16.psf.gz",
                                           "Lat2-Terminus16.psf.gz", "Uni3-Terminus32x16.psf.gz"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

// A .psf.gz as console-setup ships its fonts: gzip reads it whole and
// setfont loads it like the font it holds.
TEST(GzipPeerTest, GzipAndSetfontReadOurPsfGz) {
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  Sandbox box;
  MakeFont(box, "font.psf");
  ASSERT_EQ(Convert(box, {"font.dos", "font.psf.gz"}).exit_code, 0);
  EXPECT_EQ(RunTool(box, "/bin/gzip", {"-t", "font.psf.gz"}).exit_code, 0);
  const RunResult plain = RunTool(box, "/bin/gzip", {"-dc", "font.psf.gz"});
  EXPECT_TRUE(plain.out == box.Read("font.psf"));
  const KernelFont gzipped = SetfontLoads(box, *setfont, *strace, box.Path("font.psf.gz"));
  const KernelFont bare = SetfontLoads(box, *setfont, *strace, box.Path("font.psf"));
  EXPECT_EQ(gzipped.count, 256);
  EXPECT_TRUE(gzipped.data == bare.data);
  EXPECT_TRUE(gzipped.positions == bare.positions);
}

// --- BDF ---

#if TULKA_HAVE_FREETYPE
TEST(BdfPeerTest, FreeTypeOpensItWithAUnicodeCharmapAndDrawsZheFromGlyph86h) {
  Sandbox box;
  MakeFont(box, "font.bdf");
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, box.Path("font.bdf").c_str(), 0, &face), 0);
  // A char for each of code page 866's 276 characters (a glyph of two names
  // twice); FreeType's BDF driver adds the undefined glyph at 0.
  EXPECT_EQ(face->num_glyphs, 276 + 1);
  EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  ASSERT_EQ(FT_Load_Char(face, 0x0416, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  EXPECT_EQ(bitmap.width, 8u);
  ASSERT_EQ(bitmap.rows, 16u);
  EXPECT_EQ(face->glyph->bitmap_top, 12);
  EXPECT_EQ(face->glyph->advance.x, 8 * 64);
  for (unsigned row = 0; row < 16; ++row) {
    EXPECT_EQ(bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch)],
              static_cast<uint8_t>(PatternFont()[0x86 * 16 + row]))
        << row;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
// The pixels of a glyph as FreeType draws it, each as (column, row) from the
// top left corner of the font's cell, so that glyphs drawn from boxes of
// other sizes compare (a PSF keeps no baseline: the cell is what stays).
std::set<std::pair<int, int>> DrawnPixels(FT_Face face, FT_ULong code) {
  std::set<std::pair<int, int>> pixels;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return pixels;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const uint8_t byte = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column / 8];
      if ((byte & (0x80 >> (column % 8))) != 0) {
        const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        pixels.emplace(face->glyph->bitmap_left + static_cast<int>(column),
                       ascent - face->glyph->bitmap_top + static_cast<int>(row));
      }
    }
  }
  return pixels;
}

struct FreeTypeCase {
  const char* name;
  const char* pcf;
  // Characters of the sample as the original's charset codes them, and as Unicode.
  std::vector<std::pair<FT_ULong, FT_ULong>> sample;
};

std::vector<std::pair<FT_ULong, FT_ULong>> AsciiAnd(std::vector<std::pair<FT_ULong, FT_ULong>> more) {
  for (FT_ULong code = 0x21; code < 0x7F; ++code) more.emplace_back(code, code);
  return more;
}

const FreeTypeCase kFreeTypeCases[] = {
    {"Latin1", "8x13-ISO8859-1.pcf.gz", AsciiAnd({{0xE9, 0xE9}, {0xC5, 0xC5}, {0xDF, 0xDF}, {0xB1, 0xB1}})},
    {"Koi8r", "8x13-KOI8-R.pcf.gz", AsciiAnd({{0xC1, 0x430}, {0xE1, 0x410}, {0xD6, 0x436}, {0xA3, 0x451}})},
    {"Cp1251", "ter-u16n_cp1251.pcf.gz", AsciiAnd({{0xC0, 0x410}, {0xFF, 0x44F}, {0xB8, 0x451}})},
    {"Unicode", "8x13.pcf.gz",
     AsciiAnd({{0x416, 0x416}, {0x44F, 0x44F}, {0x2591, 0x2591}, {0x2554, 0x2554}})},
};

class FreeTypeCorpusTest : public ::testing::TestWithParam<FreeTypeCase> {};

// An X11 font through PSF and back to BDF: FreeType draws each character of
// the sample with the same pixels from the original and from ours.
TEST_P(FreeTypeCorpusTest, DrawsTheSameGlyphForEachCharacter) {
  REQUIRE_PROGRAM(pcf2bdf, "pcf2bdf", "pcf2bdf");
  const FreeTypeCase& c = GetParam();
  const fs::path pcf = fs::path("/usr/share/fonts/X11/misc") / c.pcf;
  if (!fs::exists(pcf)) GTEST_SKIP() << pcf << " is not installed (packages xfonts-base, xfonts-terminus)";
  Sandbox box;
  ASSERT_EQ(RunTool(box, *pcf2bdf, {"-o", "original.bdf", pcf.string()}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"original.bdf", "font.psf"}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"font.psf", "ours.bdf"}).exit_code, 0);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face original = nullptr, ours = nullptr;
  ASSERT_EQ(FT_New_Face(library, box.Path("original.bdf").c_str(), 0, &original), 0);
  ASSERT_EQ(FT_New_Face(library, box.Path("ours.bdf").c_str(), 0, &ours), 0);
  ASSERT_EQ(FT_Select_Charmap(ours, FT_ENCODING_UNICODE), 0);
  ASSERT_EQ(FT_Select_Size(ours, 0), 0);
  ASSERT_EQ(FT_Select_Size(original, 0), 0);
  ASSERT_GT(original->num_charmaps, 0);
  FT_Set_Charmap(original, original->charmaps[0]);
  for (const auto& [code, code_point] : c.sample) {
    const std::set<std::pair<int, int>> theirs = DrawnPixels(original, code);
    EXPECT_FALSE(theirs.empty()) << std::hex << code;
    EXPECT_EQ(DrawnPixels(ours, code_point), theirs) << std::hex << "U+" << code_point;
  }
  FT_Done_Face(original);
  FT_Done_Face(ours);
  FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(Charsets, FreeTypeCorpusTest, ::testing::ValuesIn(kFreeTypeCases),
                         [](const ::testing::TestParamInfo<FreeTypeCase>& test) {
                           return std::string(test.param.name);
                         });
#endif

TEST(BdfPeerTest, BdftopcfConvertsIt) {
  REQUIRE_PROGRAM(bdftopcf, "bdftopcf", "xfonts-utils");
  Sandbox box;
  MakeFont(box, "font.bdf");
  const RunResult run = RunTool(box, *bdftopcf, {"-o", "font.pcf", "font.bdf"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(box.Read("font.pcf")
                  .starts_with("\x01"
                               "fcp"));
}

// FontForge opens the BDF and writes it again with its own ink-cropped boxes;
// that one converts back to the same glyphs.
TEST(BdfPeerTest, FontForgeOpensItWithEveryCharAndItsOwnBdfReadsBack) {
  REQUIRE_PROGRAM(fontforge, "fontforge", "fontforge");
  Sandbox box;
  MakeFont(box, "font.bdf");
  box.Write("script.py",
            "import fontforge, sys\n"
            "font = fontforge.open(sys.argv[1])\n"
            "print(len([g for g in font.glyphs()]), font.encoding, font['uni0416'].unicode)\n"
            "font.generate(sys.argv[2], 'bdf')\n");
  const RunResult run =
      RunTool(box, *fontforge, {"-quiet", "-lang=py", "-script", "script.py", "font.bdf", "ff.bdf"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "276 UnicodeBmp 1046\n");
  const RunResult back = Convert(box, {"ff-16.bdf", "ff.fnt"});
  EXPECT_EQ(back.exit_code, 0) << back.out;
  EXPECT_EQ(box.Read("ff.fnt").substr(48, kGlyphBytes), PatternFont());
}

// A KOI8-R font of X11 (its PCF made a BDF by pcf2bdf) through dornavex's
// BDF writer: FontForge opens it with its glyphs and KOI8-R encoding kept,
// and bdftopcf makes a PCF of it.
TEST(BdfPeerTest, ANonUnicodeFontKeepsItsCharsetForFontForgeAndBdftopcf) {
  REQUIRE_PROGRAM(pcf2bdf, "pcf2bdf", "pcf2bdf");
  REQUIRE_PROGRAM(fontforge, "fontforge", "fontforge");
  REQUIRE_PROGRAM(bdftopcf, "bdftopcf", "xfonts-utils");
  const fs::path pcf = "/usr/share/fonts/X11/misc/8x13-KOI8-R.pcf.gz";
  if (!fs::exists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-base)";
  Sandbox box;
  ASSERT_EQ(RunTool(box, *pcf2bdf, {"-o", "koi8.bdf", pcf.string()}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"koi8.bdf", "ours.bdf"}).exit_code, 0);
  const std::string ours = box.Read("ours.bdf");
  EXPECT_NE(ours.find("CHARSET_REGISTRY \"KOI8\""), std::string::npos);
  box.Write("script.py",
            "import fontforge, sys\n"
            "font = fontforge.open(sys.argv[1])\n"
            "print(len([g for g in font.glyphs() if g.isWorthOutputting()]) > 200)\n");
  const RunResult opened =
      RunTool(box, *fontforge, {"-quiet", "-lang=py", "-script", "script.py", "ours.bdf"});
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  EXPECT_EQ(opened.out, "True\n");
  const RunResult pcf_made = RunTool(box, *bdftopcf, {"-o", "ours.pcf", "ours.bdf"});
  EXPECT_EQ(pcf_made.exit_code, 0) << pcf_made.err;
  EXPECT_TRUE(box.Read("ours.pcf")
                  .starts_with("\x01"
                               "fcp"));
}

// --- PNG ---

// The text of a PNG's chunk of that keyword, as libpng reads it.
std::optional<std::string> PngText(const fs::path& path, const std::string& keyword) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<std::string> found;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
      if (texts[i].key == keyword) found = std::string(texts[i].text, texts[i].itxt_length);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return found;
}

// A Debian font's sheet carries its table where libpng reads it, in a text
// that kbd's psfaddtable puts back on the font stripped of its own: psfxtable
// then reads the original's table.
TEST(PngPeerTest, TheSheetsTableChunkIsATableForPsfaddtable) {
  REQUIRE_PROGRAM(psfxtable, "psfxtable", "kbd");
  REQUIRE_PROGRAM(psfaddtable, "psfaddtable", "kbd");
  const fs::path original = "/usr/share/consolefonts/Uni2-Fixed16.psf.gz";
  if (!fs::exists(original)) GTEST_SKIP() << original << " is not installed (package console-setup-linux)";
  Sandbox box;
  ASSERT_EQ(Convert(box, {original.string(), "font.psf"}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"font.psf", "sheet.png"}).exit_code, 0);
  const std::optional<std::string> text = PngText(box.Path("sheet.png"), "Unicode table");
  ASSERT_TRUE(text.has_value());
  box.Write("table.txt", *text);
  ASSERT_EQ(RunTool(box, *psfxtable, {"-i", "font.psf", "-o", "bare.psf", "-nt"}).exit_code, 0);
  const RunResult added = RunTool(box, *psfaddtable, {"bare.psf", "table.txt", "tabled.psf"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  ASSERT_EQ(RunTool(box, *psfxtable, {"-i", "font.psf", "-ot", "theirs.txt"}).exit_code, 0);
  ASSERT_EQ(RunTool(box, *psfxtable, {"-i", "tabled.psf", "-ot", "ours.txt"}).exit_code, 0);
  EXPECT_GT(box.Read("theirs.txt").size(), 1000u);
  EXPECT_EQ(box.Read("ours.txt"), box.Read("theirs.txt"));
}

// --- hex ---

// The 16 bitmap rows of each glyph of a BDF font, by its ENCODING.
std::map<int, std::vector<std::string>> BdfBitmaps(const std::string& bdf) {
  std::map<int, std::vector<std::string>> glyphs;
  std::istringstream lines(bdf);
  int encoding = -1;
  bool in_bitmap = false;
  for (std::string line; std::getline(lines, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.starts_with("ENCODING ")) {
      encoding = std::stoi(line.substr(9));
    } else if (line == "BITMAP") {
      in_bitmap = true;
    } else if (line == "ENDCHAR") {
      in_bitmap = false;
    } else if (in_bitmap) {
      glyphs[encoding].push_back(line);
    }
  }
  return glyphs;
}

// Unifont's hex2bdf makes a BDF of our .hex whose glyphs, code point by code
// point, have the bitmaps of our own BDF (Unifont puts its baseline two rows
// higher, which moves no row of the bitmap), and that BDF converts back to
// the font. (Unifont's unibdf2hex, the other way, extracts only the code
// points of its CJK source font, so it cannot judge ours.)
TEST(HexPeerTest, UnifontsHex2bdfReadsEveryGlyphAtItsCodePoint) {
  REQUIRE_PROGRAM(hex2bdf, "hex2bdf", "unifont-bin");
  Sandbox box;
  MakeFont(box, "font.hex");
  ASSERT_EQ(Convert(box, {"font.dos", "font.bdf"}).exit_code, 0);
  testing_support::RunOptions options;
  options.stdin_data = box.Read("font.hex");
  const RunResult run = box.Run(*hex2bdf, std::move(options));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::map<int, std::vector<std::string>> theirs = BdfBitmaps(run.out);
  const std::string hex = box.Read("font.hex");
  EXPECT_EQ(theirs.size(), static_cast<size_t>(std::count(hex.begin(), hex.end(), '\n')));
  EXPECT_EQ(theirs, BdfBitmaps(box.Read("font.bdf")));
  box.Write("unifont.bdf", run.out);
  const RunResult back = Convert(box, {"unifont.bdf", "back.fnt"});
  EXPECT_EQ(back.exit_code, 0) << back.out;
  EXPECT_EQ(box.Read("back.fnt").substr(48, kGlyphBytes), PatternFont());
}

}  // namespace
