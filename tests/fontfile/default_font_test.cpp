#include "fontfile/default_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/program.h"
#include "platform/machine/vga.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"

namespace fontfile {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::PsfGlyphs;
using testing_support::RunResult;
using testing_support::Sandbox;
using testing_support::WriteFile;

constexpr char kNotRecognised[] = "Cannot recognize DEFAULT FONT file !";

std::string DamagedHeaderBytes() {
  std::string header = HeaderBytes();
  header[27] = 'd';  // "DOS" -> "dOS"
  return header;
}

std::string Comment() { return std::string(kCommentBytes, '\x41'); }

struct NameCase {
  const char* program;
  const char* font_file;
};

const NameCase kNameCases[] = {
    {"/usr/bin/tulka", "/usr/bin/tulka.dat"},
    {"/opt/fonts/TULKA.EXE", "/opt/fonts/TULKA.dat"},
    {"/opt/fonts/tulka.x.y", "/opt/fonts/tulka.x.dat"},
    {"/opt/fonts.d/tulka", "/opt/fonts.d/tulka.dat"},
    {"/opt/bin/.tulka", "/opt/bin/.tulka.dat"},
    {"tulka.exe", "tulka.dat"},
    {"tulka", "tulka.dat"},
    {".tulka", ".tulka.dat"},
};

TEST(DefaultFontFileNameTest, ExtensionIsReplacedOrAdded) {
  for (const NameCase& c : kNameCases) EXPECT_EQ(DefaultFontFileName(c.program), c.font_file) << c.program;
}

struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

// Each load opens the file again: a file replaced between two loads is read
// anew, and a replacement that is not recognised keeps the table it had.
TEST(LoadDefaultFontTest, EachLoadReadsTheFileAgain) {
  const std::string path = DefaultFontFileName(platform::ProgramPath());
  const std::string replacement = path + ".next";
  const std::string first = PsfGlyphs("alt-antiq-8x16.psf");
  const std::string second = PsfGlyphs("Cyr_a8x16.psf");
  const RemovedAtEnd cleanup{path};
  testing_support::FreshMachine();

  WriteFile(path, HeaderBytes() + first + Comment());
  LoadDefaultFont();
  EXPECT_TRUE(std::string(DefaultFontImage.begin(), DefaultFontImage.end()) == first);
  EXPECT_TRUE(platform::HoldsFont(platform::TheVga(), DefaultFontImage));

  WriteFile(replacement, HeaderBytes() + second);
  fs::rename(replacement, path);
  LoadDefaultFont();
  EXPECT_TRUE(std::string(DefaultFontImage.begin(), DefaultFontImage.end()) == second);

  WriteFile(replacement, DamagedHeaderBytes() + first);
  fs::rename(replacement, path);
  platform::StoreFont(platform::TheVga(), platform::RomFont());
  LoadDefaultFont();
  EXPECT_TRUE(std::string(DefaultFontImage.begin(), DefaultFontImage.end()) == second);
  EXPECT_TRUE(platform::HoldsFont(platform::TheVga(), DefaultFontImage))
      << "installed even when not recognised";
  bool reported = false;
  for (int row = 1; row <= platform::kScreenRows; ++row)
    reported = reported || testing_support::ScreenRowText(row).find(kNotRecognised) != std::string::npos;
  EXPECT_TRUE(reported);
}

// The editor copied as bin/myedit, so that its default font file is
// bin/myedit.dat, which each case writes (or leaves out).
class DefaultFontRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(box_.Path("bin"));
    fs::copy_file(testing_support::TulkaPath(), box_.Path("bin/myedit"));
    glyphs_ = PsfGlyphs("alt-antiq-8x16.psf");
    rom_font_ = testing_support::RomFontGlyphs();
  }

  void PutDefaultFont(const std::string& bytes) const { box_.Write("bin/myedit.dat", bytes); }

  // A new font file starts from the default font. Once the editor's screens
  // are there, the run goes on to them and ends at the closing dialogue.
  // Each run starts with no NEW.FNT and the built-in font installed.
  RunResult RunOnNewFile(const fs::path& cwd = {}) const {
    fs::remove(box_.Path("NEW.FNT"));
    fs::remove_all(box_.StateDir());
    fs::create_directories(box_.StateDir());
    testing_support::RunOptions options;
    options.args = {"NEW.FNT"};
    options.keys = "<Esc>";
    options.cwd = cwd;
    return box_.Run(box_.Path("bin/myedit"), options);
  }

  Sandbox box_;
  std::string glyphs_, rom_font_;
};

enum class Installed { kGlyphs, kBlank, kRomFont };

struct DefaultFileCase {
  const char* what;
  std::string bytes;
  bool read_only;
  int exit_code;  // -1: the run reaches the editor
  bool reported;  // "Cannot recognize DEFAULT FONT file !"
  Installed installed;
};

TEST_F(DefaultFontRunTest, DefaultFontFileOfEachFormOrFault) {
  const std::string font = HeaderBytes() + glyphs_;
  const DefaultFileCase cases[] = {
      {"full form", font + Comment(), false, -1, false, Installed::kGlyphs},
      {"short form", font, false, -1, false, Installed::kGlyphs},
      {"longer than full", font + Comment() + std::string(900, '\x77'), false, -1, false, Installed::kGlyphs},
      {"bare glyph table", glyphs_, false, -1, true, Installed::kBlank},
      {"damaged header", DamagedHeaderBytes() + glyphs_ + Comment(), false, -1, true, Installed::kBlank},
      {"read-only (it is only read)", font + Comment(), true, -1, false, Installed::kGlyphs},
      {"old 128-glyph form", font.substr(0, kOldFormBytes), false, 100, false, Installed::kRomFont},
      {"empty", "", false, 100, false, Installed::kRomFont},
  };
  for (const DefaultFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(box_.Path("bin/myedit.dat"));
    PutDefaultFont(c.bytes);
    if (c.read_only) fs::permissions(box_.Path("bin/myedit.dat"), fs::perms(0444));
    const RunResult run = RunOnNewFile();
    if (c.exit_code >= 0) {
      EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
      EXPECT_NE(run.out.find("Runtime error " + std::to_string(c.exit_code) + ": "), std::string::npos)
          << run.out;
    } else {
      EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255) << run.exit_code << run.out;
    }
    EXPECT_EQ(run.out.find(kNotRecognised) != std::string::npos, c.reported) << run.out;
    const std::string expected = c.installed == Installed::kGlyphs  ? glyphs_
                                 : c.installed == Installed::kBlank ? std::string(kDosFormBytes, '\0')
                                                                    : rom_font_;
    EXPECT_TRUE(run.DumpFile("font.bin") == expected) << "installed font";
    // The editor writes the new file with the font it started from.
    if (c.exit_code >= 0) {
      EXPECT_FALSE(box_.Exists("NEW.FNT"));
    } else if (box_.Exists("NEW.FNT")) {
      EXPECT_TRUE(box_.Read("NEW.FNT").substr(kHeaderBytes, kDosFormBytes) == expected)
          << "glyphs in NEW.FNT";
    }
  }
}

// There is no fallback to the built-in font.
TEST_F(DefaultFontRunTest, MissingDefaultFontFileIsFileNotFound) {
  const RunResult run = RunOnNewFile();
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.out.find("Runtime error 2: cannot open " + box_.Path("bin/myedit.dat").string()),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.DumpFile("font.bin") == rom_font_) << "installed font";
  EXPECT_FALSE(box_.Exists("NEW.FNT"));
}

TEST_F(DefaultFontRunTest, FileBesideTheProgramIsReadWhateverTheCurrentFolder) {
  PutDefaultFont(HeaderBytes() + glyphs_);
  fs::create_directory(box_.Path("work"));
  box_.Write("work/myedit.dat", HeaderBytes() + PsfGlyphs("Cyr_a8x16.psf"));
  const RunResult run = RunOnNewFile(box_.Path("work"));
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255) << run.exit_code << run.out;
  EXPECT_TRUE(run.DumpFile("font.bin") == glyphs_) << "installed font";
}

// Installed under any prefix, the program finds its font in ../share/tulka
// relative to its own real location, through a link to the program too.
TEST_F(DefaultFontRunTest, FileInTheDataFolderBesideTheProgramsFolderIsRead) {
  fs::create_directories(box_.Path("share/tulka"));
  box_.Write("share/tulka/myedit.dat", HeaderBytes() + glyphs_);
  fs::create_directory(box_.Path("elsewhere"));
  fs::create_symlink(box_.Path("bin/myedit"), box_.Path("elsewhere/myedit"));
  for (const char* program : {"bin/myedit", "elsewhere/myedit"}) {
    SCOPED_TRACE(program);
    fs::remove(box_.Path("NEW.FNT"));
    testing_support::RunOptions options;
    options.args = {"NEW.FNT"};
    options.keys = "<Esc>";
    const RunResult run = box_.Run(box_.Path(program), options);
    EXPECT_EQ(run.exit_code, 255) << run.out;
    EXPECT_TRUE(run.DumpFile("font.bin") == glyphs_) << "installed font";
  }
}

}  // namespace
}  // namespace fontfile
