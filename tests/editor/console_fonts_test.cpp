// The console's own fonts in the editor: Debian's PSF files (gzip-compressed
// or not, with and without a Unicode table, 256 and 512 glyphs, 8 to 16
// lines), a BDF made from an X11 font and a bare font, opened, edited and
// saved back in their own format; judged byte for byte and by kbd's
// psfxtable and setfont. And what must not happen: a font opened and left
// is not written, a file the user cannot write is kept in a copy, a font
// the editor does not edit is refused.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/compression/gzip.h"
#include "tests/support/converter_fixtures.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/font_peers.h"
#include "tests/support/program_run.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using testing_support::Convert;
using testing_support::FindProgram;
using testing_support::KernelFont;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::Sandbox;
using testing_support::SetfontLoads;

const fs::path kConsoleFonts = "/usr/share/consolefonts";
const std::string kFarewell = "Thank You for using Quorvantel Software's software !";

// The table starts on code 128; Enter opens the glyph editor on it, Space
// turns its top left pixel over, Enter keeps it, "*" saves, Esc leaves.
constexpr int kEditedGlyph = 128;
const std::string kEditOneGlyph = "<Enter><Space><Enter>*<Esc>";
// The closing questions: keep the font, (for a BDF) leave the comment, save.
const std::string kKeepAndSave = "<Enter><Enter>";
const std::string kKeepLeaveCommentAndSave = "<Enter><Down><Enter><Enter>";

// What the run wrote, its lines joined: the screen breaks a long line at
// column 80.
std::string Unwrapped(std::string out) {
  std::erase(out, '\n');
  return out;
}

std::string Inflated(const std::string& bytes) {
  if (!platform::IsGzip(bytes)) return bytes;
  std::string out;
  EXPECT_EQ(platform::Gunzip(bytes, 64 << 20, out), platform::GunzipResult::kDone);
  return out;
}

// The font's bytes with the top left pixel of a glyph turned over.
std::string WithPixelTurned(std::string bytes, size_t glyphs_at, int height, int glyph) {
  bytes[glyphs_at + static_cast<size_t>(glyph * height)] ^= static_cast<char>(0x80);
  return bytes;
}

// A font file of the test, put into the sandbox as name: a Debian font, or
// one dornavex makes from one.
struct FontCase {
  const char* label;
  const char* source;     // a file, absolute or in kConsoleFonts
  const char* converted;  // the name dornavex converts it to, or nullptr
  int height;
  int count;
  size_t glyphs_at;  // where the glyphs start, once inflated
  bool table;
};

std::ostream& operator<<(std::ostream& out, const FontCase& c) { return out << c.label; }

fs::path SourceOf(const FontCase& c) {
  const fs::path source = c.source;
  return source.is_absolute() ? source : kConsoleFonts / source;
}

std::string NameOf(const FontCase& c) {
  return c.converted != nullptr ? c.converted : SourceOf(c).filename().string();
}

// The font in the sandbox under its name; false (the test skips) where the
// package that has it is not installed.
bool PlaceFont(const Sandbox& box, const FontCase& c) {
  const fs::path source = SourceOf(c);
  if (!fs::exists(source)) return false;
  if (c.converted == nullptr) {
    fs::copy_file(source, box.Path(NameOf(c)));
    return true;
  }
  box.Write("source" + source.extension().string(), ReadFile(source));
  EXPECT_EQ(Convert(box, {"source" + source.extension().string(), c.converted}).exit_code, 0);
  return true;
}

const FontCase kFonts[] = {
    {"Psf1Of8x8", "Lat2-VGA8.psf.gz", nullptr, 8, 256, 4, true},
    {"Psf1Of8x14", "Lat15-VGA14.psf.gz", nullptr, 14, 256, 4, true},
    {"Psf1Of8x16WithTableGzipped", "Lat2-Terminus16.psf.gz", nullptr, 16, 256, 4, true},
    {"Psf1Of512Glyphs", "Uni2-VGA16.psf.gz", nullptr, 16, 512, 4, true},
    {"Psf1Of8x8And512Glyphs", "Uni2-VGA8.psf.gz", nullptr, 8, 512, 4, true},
    {"Psf1WithoutTable", "alt-8x16.psf.gz", nullptr, 16, 256, 4, false},
    {"Psf1NotCompressed", "/usr/share/console-cyrillic/866_8x14.psf", nullptr, 14, 256, 4, true},
    {"Psf2MadeByDornavex", "Lat2-Terminus16.psf.gz", "font.psf2", 16, 256, 32, true},
    {"BareFontMadeByDornavex", "Lat15-VGA14.psf.gz", "font.raw", 14, 256, 0, false},
    // 8192 bytes: 512 glyphs of 8x16 rather than 256 of 8x32.
    {"BareFontOf512Glyphs", "Uni2-VGA16.psf.gz", "font.raw", 16, 512, 0, false},
};

class ConsoleFontTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    if (!PlaceFont(box_, GetParam())) GTEST_SKIP() << SourceOf(GetParam()) << " is not installed";
    original_ = box_.Read(NameOf(GetParam()));
  }

  RunResult Edit(const std::string& keys, std::vector<std::string> switches = {}) {
    RunOptions options;
    options.args = {NameOf(GetParam())};
    options.args.insert(options.args.end(), switches.begin(), switches.end());
    options.keys = keys;
    return box_.Tulka(std::move(options));
  }

  // The glyphs alone of a font file's bytes.
  std::string GlyphsOf(const std::string& bytes) const {
    const FontCase& c = GetParam();
    return Inflated(bytes).substr(c.glyphs_at, static_cast<size_t>(c.count * c.height));
  }

  std::string Edited() const {
    const FontCase& c = GetParam();
    return WithPixelTurned(Inflated(original_), c.glyphs_at, c.height, kEditedGlyph);
  }

  Sandbox box_;
  std::string original_;
};

TEST_P(ConsoleFontTest, OneGlyphEditedChangesOnlyThatGlyphsBytes) {
  const RunResult run = Edit(kEditOneGlyph + kKeepAndSave);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(kFarewell), std::string::npos);
  const std::string saved = box_.Read(NameOf(GetParam()));
  EXPECT_EQ(platform::IsGzip(saved), platform::IsGzip(original_)) << "compressed as it came";
  EXPECT_TRUE(Inflated(saved) == Edited()) << "the file is the original but for the glyph";
  // The font in the adapter is the edited one, at its height.
  EXPECT_TRUE(run.DumpFile("font.bin") == GlyphsOf(Edited())) << "installed font";
}

TEST_P(ConsoleFontTest, PsfxtableReadsTheSameTable) {
  if (!GetParam().table || GetParam().glyphs_at == 0) GTEST_SKIP() << "no table";
  REQUIRE_PROGRAM(psfxtable, "psfxtable", "kbd");
  ASSERT_EQ(Edit(kEditOneGlyph + kKeepAndSave).exit_code, 0);
  box_.Write("before.psf", Inflated(original_));
  box_.Write("after.psf", Inflated(box_.Read(NameOf(GetParam()))));
  ASSERT_EQ(RunTool(box_, *psfxtable, {"-i", "before.psf", "-ot", "before.txt"}).exit_code, 0);
  ASSERT_EQ(RunTool(box_, *psfxtable, {"-i", "after.psf", "-ot", "after.txt"}).exit_code, 0);
  EXPECT_FALSE(box_.Read("before.txt").empty());
  EXPECT_EQ(box_.Read("after.txt"), box_.Read("before.txt"));
}

TEST_P(ConsoleFontTest, SetfontLoadsTheEditedGlyph) {
  if (GetParam().glyphs_at == 0) GTEST_SKIP() << "setfont takes a bare font of 256 glyphs of 16 lines only";
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  ASSERT_EQ(Edit(kEditOneGlyph + kKeepAndSave).exit_code, 0);
  const KernelFont loaded = SetfontLoads(box_, *setfont, *strace, box_.Path(NameOf(GetParam())));
  const FontCase& c = GetParam();
  EXPECT_EQ(loaded.width, 8);
  EXPECT_EQ(loaded.height, c.height);
  EXPECT_EQ(loaded.count, c.count);
  const std::string edited = Edited();
  ASSERT_GE(loaded.data.size(), static_cast<size_t>(c.count) * 32);
  for (const int glyph : {0, kEditedGlyph, c.count - 1}) {
    const size_t size = static_cast<size_t>(c.height);
    EXPECT_EQ(loaded.data.substr(static_cast<size_t>(glyph) * 32, size),
              edited.substr(c.glyphs_at + static_cast<size_t>(glyph) * size, size))
        << "glyph " << glyph;
  }
  EXPECT_EQ(loaded.positions.empty(), !c.table);
}

// Opened, left and "saved" at question 3: the file is as it was, to its
// inode and time stamp, and the screens showed that time stamp.
TEST_P(ConsoleFontTest, AFontOpenedAndLeftIsNotWritten) {
  const fs::path path = box_.Path(NameOf(GetParam()));
  utimbuf stamp{};
  stamp.actime = stamp.modtime = 889279509;  // 7 March 1998, 14:05:09 UTC
  ASSERT_EQ(utime(path.c_str(), &stamp), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  RunOptions options;
  options.args = {NameOf(GetParam())};
  options.env["TZ"] = "UTC";
  options.keys = "<Esc>" + kKeepAndSave;
  EXPECT_EQ(box_.Tulka(options).exit_code, 0);
  options.keys = "";  // the script ends on the table screen
  const RunResult waiting = box_.Tulka(options);
  EXPECT_NE(waiting.ScreenRow(15).find("Created : 7/3/1998 at 14:5:9."), std::string::npos)
      << waiting.ScreenRow(15);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_TRUE(box_.Read(NameOf(GetParam())) == original_);
}

TEST_P(ConsoleFontTest, SetInstallsTheFontAndEndsTheRun) {
  const RunResult run = Edit("", {"/SET"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(run.DumpFile("font.bin") == GlyphsOf(original_));
  EXPECT_TRUE(box_.Read(NameOf(GetParam())) == original_);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConsoleFontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& param) { return param.param.label; });

// --- BDF ---

// An X11 font of 8x13 in ISO 8859-1, made BDF by pcf2bdf.
class BdfFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path pcf = "/usr/share/fonts/X11/misc/8x13-ISO8859-1.pcf.gz";
    if (!fs::exists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-base)";
    const std::optional<fs::path> pcf2bdf = FindProgram("pcf2bdf");
    if (!pcf2bdf) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
    ASSERT_EQ(RunTool(box_, *pcf2bdf, {"-o", "font.bdf", pcf.string()}).exit_code, 0);
    original_ = box_.Read("font.bdf");
  }

  // The font's glyphs as dornavex reads them from a BDF, 256 of 13 lines.
  std::string Glyphs(const std::string& name) const {
    EXPECT_EQ(Convert(box_, {name, name + ".raw"}).exit_code, 0);
    return box_.Read(name + ".raw");
  }

  Sandbox box_;
  std::string original_;
};

TEST_F(BdfFontTest, OneGlyphEditedIsSavedAsBdfWithItsHeader) {
  const std::string before = Glyphs("font.bdf");
  RunOptions options;
  options.args = {"font.bdf"};
  options.keys = kEditOneGlyph + kKeepLeaveCommentAndSave;
  ASSERT_EQ(box_.Tulka(options).exit_code, 0);
  const std::string saved = box_.Read("font.bdf");
  EXPECT_TRUE(
      saved.starts_with("STARTFONT 2.1\nFONT -Misc-Fixed-Medium-R-Normal--13-120-75-75-C-80-ISO8859-1\n"));
  const size_t properties = original_.find("STARTPROPERTIES");
  const std::string kept = original_.substr(properties, original_.find("ENDPROPERTIES") - properties);
  EXPECT_NE(saved.find(kept), std::string::npos) << "the properties as they were";
  EXPECT_TRUE(Glyphs("font.bdf") == WithPixelTurned(before, 0, 13, kEditedGlyph));
}

TEST_F(BdfFontTest, AnUnchangedBdfIsNotWritten) {
  RunOptions options;
  options.args = {"font.bdf"};
  options.keys = "<Esc>" + kKeepLeaveCommentAndSave;
  ASSERT_EQ(box_.Tulka(options).exit_code, 0);
  EXPECT_EQ(box_.Read("font.bdf"), original_);
}

// A BDF that dornavex made from a native file keeps the comment in COMMENT
// lines; the editor shows it, edits it and writes it back there.
TEST(BdfCommentTest, TheCommentIsEditedInTheCommentLines) {
  Sandbox box;
  box.Write("font.fnt",
            testing_support::FullFormFile(testing_support::PatternFont(),
                                          testing_support::CommentBytes({"Antique letters", "", "by hand"})));
  ASSERT_EQ(Convert(box, {"font.fnt", "font.bdf"}).exit_code, 0);
  const std::string made = box.Read("font.bdf");
  ASSERT_NE(made.find("COMMENT Antique letters\nCOMMENT\nCOMMENT by hand\n"), std::string::npos) << made;
  RunOptions options;
  options.args = {"font.bdf"};
  // Keep the font, edit the comment: an "X" typed before line 1; save.
  options.keys = "<Esc><Enter><Enter>X<Esc><Enter>";
  const RunResult run = box.Tulka(options);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string saved = box.Read("font.bdf");
  EXPECT_NE(saved.find("STARTFONT 2.1\nCOMMENT XAntique letters\nCOMMENT\nCOMMENT by hand\nFONT "),
            std::string::npos)
      << saved.substr(0, 300);
  EXPECT_EQ(saved.substr(saved.find("\nFONT ")), made.substr(made.find("\nFONT "))) << "the rest as it was";
}

// --- Files the user cannot write ---

struct ReadOnlyCase {
  const char* label;
  bool name_taken;       // the current folder has a file of the font's name
  bool folder_writable;  // the current folder can be written
  const char* copy;      // where the copy is made, from the sandbox
  const char* shown;     // the name the line after the farewell gives
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyCase& c) { return out << c.label; }

class ReadOnlyFontTest : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFontTest, TheSavesGoToACopy) {
  const ReadOnlyCase& c = GetParam();
  Sandbox box;
  const std::string font = ReadFile(kConsoleFonts / "Lat15-VGA14.psf.gz");
  fs::create_directories(box.Path("fonts"));
  fs::create_directories(box.Path("work"));
  box.Write("fonts/font.psf.gz", font);
  fs::permissions(box.Path("fonts/font.psf.gz"), fs::perms::owner_read | fs::perms::group_read);
  if (c.name_taken) box.Write("work/font.psf.gz", "another file");
  if (!c.folder_writable) fs::permissions(box.Path("work"), fs::perms::owner_read | fs::perms::owner_exec);
  RunOptions options;
  options.args = {"../fonts/font.psf.gz"};
  options.cwd = box.Path("work");
  // Two saves with a glyph edited before each: both go to the one copy.
  options.keys =
      kEditOneGlyph.substr(0, kEditOneGlyph.size() - 5) + "<Right><Enter><Space><Enter><Esc>" + kKeepAndSave;
  const RunResult run = box.Tulka(options);
  fs::permissions(box.Path("work"), fs::perms::owner_all);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(box.Read("fonts/font.psf.gz"), font) << "the file is not touched";
  const std::string shown = c.shown != nullptr ? c.shown : (box.StateDir() / "font.psf.gz").string();
  const std::string line = "The font is kept in " + shown + "; ../fonts/font.psf.gz cannot be written.";
  EXPECT_NE(Unwrapped(run.out).find(kFarewell + line), std::string::npos) << run.out;
  ASSERT_TRUE(box.Exists(c.copy));
  std::string edited = WithPixelTurned(Inflated(font), 4, 14, kEditedGlyph);
  edited = WithPixelTurned(edited, 4, 14, kEditedGlyph + 1);
  EXPECT_TRUE(Inflated(box.Read(c.copy)) == edited);
  if (c.name_taken) {
    EXPECT_EQ(box.Read("work/font.psf.gz"), "another file");
  }
  EXPECT_FALSE(box.Exists(std::string(c.copy) + ".saved"));
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"InTheCurrentFolder", false, true, "work/font.psf.gz", "font.psf.gz"},
    {"BesideAFileOfItsName", true, true, "work/font.psf.gz.saved", "font.psf.gz.saved"},
    {"InTheStateFolder", false, false, ".state/font.psf.gz", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Copies, ReadOnlyFontTest, ::testing::ValuesIn(kReadOnlyCases),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& param) {
                           return param.param.label;
                         });

TEST(ReadOnlyFontTest, AnUnchangedFontMakesNoCopy) {
  Sandbox box;
  box.Write("font.psf.gz", ReadFile(kConsoleFonts / "Lat15-VGA14.psf.gz"));
  fs::permissions(box.Path("font.psf.gz"), fs::perms::owner_read);
  fs::create_directories(box.Path("work"));
  RunOptions options;
  options.args = {"../font.psf.gz"};
  options.cwd = box.Path("work");
  options.keys = "<Esc>" + kKeepAndSave;
  const RunResult run = box.Tulka(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(fs::is_empty(box.Path("work")));
  EXPECT_EQ(run.out.find("kept in"), std::string::npos) << run.out;
}

// The files of /usr/share/consolefonts as a user who cannot write them: the
// font is shown, and its save is a copy in the user's folder.
TEST(ReadOnlyFontTest, ASystemFontIsEditedIntoACopy) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the editor as another user: needs root";
  Sandbox box;
  constexpr int kNobody = 65534;
  fs::create_directories(box.Path("home"));
  ASSERT_EQ(chown(box.Path("home").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(box.Dir().c_str(), kNobody, kNobody), 0);
  RunOptions options;
  const fs::path font = kConsoleFonts / "Lat2-Terminus16.psf.gz";
  const std::string before = ReadFile(font);
  options.args = {font.string()};
  options.cwd = box.Path("home");
  options.env["TULKA_STATE_DIR"] = (box.Path("home") / ".state").string();
  options.keys = kEditOneGlyph + kKeepAndSave;
  // The build may lie where only root can enter (a clone in a private
  // temporary folder): the user runs a copy beside the sandbox's files.
  fs::create_directories(box.Path("bin"));
  fs::copy_file(testing_support::TulkaPath(), box.Path("bin/tulka"));
  fs::copy_file(testing_support::BinaryDir() / "tulka.dat", box.Path("bin/tulka.dat"));
  const RunResult run = box.Run(box.Path("bin/tulka"), options, {kNobody, kNobody, {}});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(font), before);
  EXPECT_TRUE(Inflated(ReadFile(box.Path("home/Lat2-Terminus16.psf.gz"))) ==
              WithPixelTurned(Inflated(before), 4, 16, kEditedGlyph));
  EXPECT_NE(Unwrapped(run.out).find("The font is kept in Lat2-Terminus16.psf.gz; " + font.string() +
                                    " cannot be written."),
            std::string::npos)
      << run.out;
}

TEST(ReadOnlyFontTest, ANativeFileStillEndsWithAccessDenied) {
  Sandbox box;
  box.Write("FONT.FNT", testing_support::ShortFormFile(testing_support::DefaultFontGlyphs()));
  fs::permissions(box.Path("FONT.FNT"), fs::perms::owner_read);
  RunOptions options;
  options.args = {"FONT.FNT"};
  options.keys = "<Esc>" + kKeepAndSave;
  EXPECT_EQ(box.Tulka(options).exit_code, 5);
}

// --- Fonts the editor does not open ---

struct RefusalCase {
  const char* label;
  const char* made_from;  // a file in kConsoleFonts, or "" for the bytes below
  const char* converted;  // the name dornavex converts it to, or nullptr
  std::string bytes;
  std::string line;  // the line the run ends with
  int exit_code;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.label; }

class RefusedFontTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedFontTest, EndsWithItsLineAndExitCode) {
  const RefusalCase& c = GetParam();
  Sandbox box;
  std::string name = "font.bin";
  if (std::string(c.made_from).empty()) {
    box.Write(name, c.bytes);
  } else if (c.converted == nullptr) {
    name = c.made_from;
    box.Write(name, ReadFile(kConsoleFonts / c.made_from));
  } else {
    box.Write("source.psf.gz", ReadFile(kConsoleFonts / c.made_from));
    name = c.converted;
    ASSERT_EQ(Convert(box, {"source.psf.gz", name}).exit_code, 0);
  }
  const std::string before = box.Read(name);
  RunOptions options;
  options.args = {name};
  options.keys = "<Esc>" + kKeepAndSave;
  const RunResult run = box.Tulka(options);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
  if (!c.line.empty()) {
    EXPECT_TRUE(run.out.starts_with("Text mode font editor (TM), Quorvantel Software.\n" + c.line + "\n"))
        << run.out;
  }
  EXPECT_EQ(box.Read(name), before);
}

std::string GzipCutShort() {
  const std::string gzip = ReadFile(kConsoleFonts / "Lat2-Terminus16.psf.gz");
  return gzip.substr(0, gzip.size() / 2);
}

const RefusalCase kRefusals[] = {
    {"WiderThan8", "Lat2-Terminus32x16.psf.gz", nullptr, "",
     "The font has 256 glyphs of 16x32; the editor edits 256 or 512 of 8x1 to 8x32.", 1},
    {"CodePageFile", "737.cp", nullptr, "",
     "The code page file has 256 glyphs of 8x16: convert it to PSF with dornavex.", 1},
    {"PngSheet", "Lat15-VGA14.psf.gz", "font.png", "",
     "The PNG sheet has 256 glyphs of 8x14: convert it to PSF with dornavex.", 1},
    {"DamagedGzip", "", nullptr, GzipCutShort(), "The gzip file is damaged.", 1},
    {"BareOf4096Bytes", "", nullptr, std::string(4096, 'x'), "Cannot recognize file !", 0},
    {"NoFontAtAll", "", nullptr, std::string(5000, 'x'), "Cannot recognize file !", 0},
    {"ShorterThanAHeader", "", nullptr, std::string(40, 'x'), "", 100},
};

INSTANTIATE_TEST_SUITE_P(Files, RefusedFontTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) {
                           return param.param.label;
                         });

// --- The closing switches on a font of another format ---

struct SwitchCase {
  const char* label;
  std::vector<std::string> switches;
  std::string closing;    // the answers the closing dialogue still asks for
  bool edited_installed;  // the edited font is left in the adapter, else the default font
};

std::ostream& operator<<(std::ostream& out, const SwitchCase& c) { return out << c.label; }

class ClosingSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// A PSF holds no comment: /E runs no comment editor and question 2 is never
// asked, so the answers are the same for every switch.
TEST_P(ClosingSwitchTest, WorkAsOnANativeFile) {
  const SwitchCase& c = GetParam();
  Sandbox box;
  const std::string font = ReadFile(kConsoleFonts / "Lat15-VGA14.psf.gz");
  box.Write("font.psf.gz", font);
  RunOptions options;
  options.args = {"font.psf.gz"};
  options.args.insert(options.args.end(), c.switches.begin(), c.switches.end());
  options.keys = kEditOneGlyph + c.closing;
  const RunResult run = box.Tulka(options);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find(kFarewell), std::string::npos);
  const std::string edited = WithPixelTurned(Inflated(font), 4, 14, kEditedGlyph);
  EXPECT_TRUE(Inflated(box.Read("font.psf.gz")) == edited);
  if (c.edited_installed) {
    EXPECT_TRUE(run.DumpFile("font.bin") == edited.substr(4, 256 * 14));
  } else {
    EXPECT_TRUE(run.DumpFile("font.bin") == testing_support::DefaultFontGlyphs());
  }
}

const SwitchCase kSwitches[] = {
    {"None", {}, "<Enter><Enter>", true},
    {"DefaultOnExit", {"/D"}, "<Enter>", false},
    {"EditedOnExit", {"/S"}, "<Enter>", true},
    {"BothDefaultWins", {"/S", "/D"}, "<Enter>", false},
    {"EditComment", {"/E"}, "<Enter><Enter>", true},
    {"NoComment", {"/N"}, "<Enter><Enter>", true},
    {"FirstHalf", {"/1"}, "<Enter><Enter>", true},
    {"DefaultAnswerLoadsDefault", {}, "<Down><Enter><Enter>", false},
};

INSTANTIATE_TEST_SUITE_P(Switches, ClosingSwitchTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& param) { return param.param.label; });

// /!SET loads the font without installing it: /SET then ends the run with
// the adapter's font as it was.
TEST(LoadSwitchTest, NotSetLeavesTheAdapterAsItWas) {
  Sandbox box;
  box.Write("font.psf.gz", ReadFile(kConsoleFonts / "Lat15-VGA14.psf.gz"));
  RunOptions options;
  options.args = {"font.psf.gz", "/SET", "/!SET"};
  const RunResult run = box.Tulka(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.DumpFile("font.bin") == testing_support::RomFontGlyphs());
}

}  // namespace
}  // namespace editor
