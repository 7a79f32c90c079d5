// The converter's PSF, BDF and hex files judged by the programs that use
// such fonts: kbd's psfxtable and setfont, FreeType, bdftopcf, FontForge and
// Unifont's own hex2bdf. Each
// test skips, saying which package is missing, where its peer is not
// installed; scripts/setup installs them all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#if TULKA_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include "tests/support/converter_fixtures.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::Convert;
using testing_support::PatternFont;
using testing_support::Sandbox;

constexpr size_t kGlyphBytes = 4096;

std::optional<fs::path> FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && fs::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

RunResult RunTool(const Sandbox& box, const fs::path& program, std::vector<std::string> args) {
  testing_support::RunOptions options;
  options.args = std::move(args);
  options.env["HOME"] = box.Dir().string();
  return box.Run(program, std::move(options));
}

// A sandbox holding our font in the format of the extension, made from the
// pattern font by dornavex.
void MakeFont(const Sandbox& box, const std::string& name) {
  box.Write("font.dos", PatternFont());
  ASSERT_EQ(Convert(box, {"font.dos", name}).exit_code, 0);
}

#define REQUIRE_PROGRAM(variable, name, package)                                      \
  const std::optional<fs::path> variable = FindProgram(name);                         \
  if (!variable) GTEST_SKIP() << name << " is not installed (package " package ")"

// --- kbd ---

class PsfPeerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PsfPeerTest, PsfxtableReadsItsTableAndWritesTheFileBackIdentical) {
  REQUIRE_PROGRAM(psfxtable, "psfxtable", "kbd");
  Sandbox box;
  const std::string name = std::string("font") + GetParam();
  MakeFont(box, name);
  const RunResult run = RunTool(box, *psfxtable, {"-i", name, "-o", "back" + std::string(GetParam()), "-ot", "table.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(box.Read("back" + std::string(GetParam())), box.Read(name));
  const std::string table = box.Read("table.txt");
  for (const char* line : {"\n0x000\tU+fffd\n", "\n0x001\tU+263a\n", "\n0x041\tU+0041\n", "\n0x07f\tU+2302\n",
                           "\n0x086\tU+0416\n", "\n0x0ff\tU+00a0\n"}) {
    EXPECT_NE(table.find(line), std::string::npos) << line;
  }
}

// setfont loads the font into a console that is not there: strace makes every
// ioctl succeed (and answers the console test with a keyboard of type
// KB_101), and shows what setfont would have given the kernel.
TEST_P(PsfPeerTest, SetfontGivesTheKernelTheGlyphsAndTheUnicodeMap) {
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  Sandbox box;
  const std::string name = std::string("font") + GetParam();
  MakeFont(box, name);
  const RunResult run = RunTool(box, *strace, {"-qq", "-o", "trace.txt", "-e", "trace=ioctl", "-e",
                                               "inject=ioctl:retval=0:poke_exit=@arg3=02", "-v", "-xx", "-s",
                                               "20000", setfont->string(), "-C", "/dev/null", box.Path(name).string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string trace = box.Read("trace.txt");

  // std::regex recurses on long matches: the long arguments are cut out by hand.
  const std::string font_op = "KDFONTOP, {op=KD_FONT_OP_SET, flags=0, width=8, height=16, charcount=256, data=\"";
  const size_t data_at = trace.find(font_op);
  ASSERT_NE(data_at, std::string::npos) << trace.substr(0, 2000);
  const size_t data_start = data_at + font_op.size();
  const std::string escaped = trace.substr(data_start, trace.find('"', data_start) - data_start);
  std::string data;
  for (size_t i = 0; i + 4 <= escaped.size(); i += 4) data += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
  // The kernel takes 32 scan lines a glyph; below the 16 of each, nothing.
  ASSERT_EQ(data.size(), 256u * 32);
  for (size_t glyph = 0; glyph < 256; ++glyph) {
    EXPECT_EQ(data.substr(glyph * 32, 16), PatternFont().substr(glyph * 16, 16)) << glyph;
    EXPECT_EQ(data.substr(glyph * 32 + 16, 16), std::string(16, '\0')) << glyph;
  }

  const std::string unimap = "PIO_UNIMAP, {entry_ct=256, entries=[";
  const size_t map_at = trace.find(unimap);
  ASSERT_NE(map_at, std::string::npos) << trace.substr(0, 2000);
  const std::string entries = trace.substr(map_at, trace.find(']', map_at) - map_at);
  std::map<unsigned long, unsigned long> position_of;
  const std::regex entry(R"(\{unicode=(0x[0-9a-f]+|\d+), fontpos=(0x[0-9a-f]+|\d+)\})");
  for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry); it != std::sregex_iterator(); ++it) {
    position_of[std::stoul((*it)[1].str(), nullptr, 0)] = std::stoul((*it)[2].str(), nullptr, 0);
  }
  EXPECT_EQ(position_of.size(), 256u);
  EXPECT_EQ(position_of[0xFFFD], 0x00u);
  EXPECT_EQ(position_of[0x263A], 0x01u);
  EXPECT_EQ(position_of[0x2302], 0x7Fu);
  EXPECT_EQ(position_of[0x0416], 0x86u);
  EXPECT_EQ(position_of[0x2592], 0xB1u);
  EXPECT_EQ(position_of[0x00A0], 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PsfPeerTest, ::testing::Values(".psf", ".psf2"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           return std::string(test.param) == ".psf" ? "Psf1" : "Psf2";
                         });

// --- BDF ---

#if TULKA_HAVE_FREETYPE
TEST(BdfPeerTest, FreeTypeOpensItWithAUnicodeCharmapAndDrawsZheFromGlyph86h) {
  Sandbox box;
  MakeFont(box, "font.bdf");
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, box.Path("font.bdf").c_str(), 0, &face), 0);
  EXPECT_EQ(face->num_glyphs, 256 + 1);  // FreeType's BDF driver adds the undefined glyph at 0
  EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  ASSERT_EQ(FT_Load_Char(face, 0x0416, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  EXPECT_EQ(bitmap.width, 8u);
  ASSERT_EQ(bitmap.rows, 16u);
  EXPECT_EQ(face->glyph->bitmap_top, 12);
  EXPECT_EQ(face->glyph->advance.x, 8 * 64);
  for (unsigned row = 0; row < 16; ++row) {
    EXPECT_EQ(bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch)], static_cast<uint8_t>(PatternFont()[0x86 * 16 + row]))
        << row;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
#endif

TEST(BdfPeerTest, BdftopcfConvertsIt) {
  REQUIRE_PROGRAM(bdftopcf, "bdftopcf", "xfonts-utils");
  Sandbox box;
  MakeFont(box, "font.bdf");
  const RunResult run = RunTool(box, *bdftopcf, {"-o", "font.pcf", "font.bdf"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(box.Read("font.pcf").starts_with("\x01" "fcp"));
}

// FontForge opens the BDF and writes it again with its own ink-cropped boxes;
// that one converts back to the same glyphs.
TEST(BdfPeerTest, FontForgeOpensItWith256GlyphsAndItsOwnBdfReadsBack) {
  REQUIRE_PROGRAM(fontforge, "fontforge", "fontforge");
  Sandbox box;
  MakeFont(box, "font.bdf");
  box.Write("script.py",
            "import fontforge, sys\n"
            "font = fontforge.open(sys.argv[1])\n"
            "print(len([g for g in font.glyphs()]), font.encoding, font['uni0416'].unicode)\n"
            "font.generate(sys.argv[2], 'bdf')\n");
  const RunResult run = RunTool(box, *fontforge, {"-quiet", "-lang=py", "-script", "script.py", "font.bdf", "ff.bdf"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "256 UnicodeBmp 1046\n");
  const RunResult back = Convert(box, {"ff-16.bdf", "ff.fnt"});
  EXPECT_EQ(back.exit_code, 0) << back.out;
  EXPECT_EQ(box.Read("ff.fnt").substr(48, kGlyphBytes), PatternFont());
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
  EXPECT_EQ(theirs.size(), 256u);
  EXPECT_EQ(theirs, BdfBitmaps(box.Read("font.bdf")));
  box.Write("unifont.bdf", run.out);
  const RunResult back = Convert(box, {"unifont.bdf", "back.fnt"});
  EXPECT_EQ(back.exit_code, 0) << back.out;
  EXPECT_EQ(box.Read("back.fnt").substr(48, kGlyphBytes), PatternFont());
}

}  // namespace
