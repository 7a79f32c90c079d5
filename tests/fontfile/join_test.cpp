// The join as a user runs it: tulka /Join HALF FULL.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fontfile/font_types.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace fontfile {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::PsfGlyphs;
using testing_support::RunResult;
using testing_support::Sandbox;

constexpr char kBanner[] = "Text mode font editor (TM), Quorvantel Software.";
constexpr char kJoined[] = "Joined successful !!!";
constexpr char kRefused[] = "Cannot recognize file !";

enum class Header { kGood, kDamaged };

// A font file of the given length: header, then glyphs and filler. An old
// 128-glyph file holds the upper half of its font, the others the whole font.
struct FileShape {
  int64_t length;  // -1: no such file
  Header header = Header::kGood;
  bool read_only = false;
};

std::string Build(const FileShape& shape, const std::string& glyphs) {
  std::string header = HeaderBytes();
  if (shape.header == Header::kDamaged) header[12] = 's';
  const std::string payload = shape.length == kOldFormBytes ? glyphs.substr(kHalfFontBytes) : glyphs;
  std::string bytes = header + payload;
  bytes.resize(static_cast<size_t>(shape.length), '\x33');
  return bytes;
}

constexpr FileShape kOld{2096}, kShort{4144}, kFull{4854}, kMissing{-1}, kEmpty{0}, kTiny{10};
constexpr FileShape kBadHeader{4144, Header::kDamaged};
constexpr FileShape kReadOnly{4144, Header::kGood, true};

struct JoinCase {
  const char* what;
  FileShape half;  // A: gives codes 128 to 255
  FileShape full;  // B: gives codes 0 to 127, and is re-created
  int exit_code;
  std::string line;  // the line after the banner
};

const JoinCase kJoinCases[] = {
    {"old A, short B", kOld, kShort, 0, kJoined},
    {"short A, short B", kShort, kShort, 0, kJoined},
    {"old A, old B", kOld, kOld, 0, kJoined},
    {"short A, old B", kShort, kOld, 0, kJoined},
    {"full-form A", kFull, kShort, 2, kRefused},
    {"full-form B", kOld, kFull, 2, kRefused},
    {"A one byte short of the old form", {2095}, kShort, 2, kRefused},
    {"A one byte over the short form", {4145}, kShort, 2, kRefused},
    {"B one byte over the old form", kOld, {2097}, 2, kRefused},
    {"B one byte short of the short form", kOld, {4143}, 2, kRefused},
    {"A with a bad header", kBadHeader, kShort, 2, kRefused},
    {"B with a bad header", kOld, kBadHeader, 2, kRefused},
    // B is tested in full before A's header is read.
    {"B bad, A empty", kEmpty, kBadHeader, 2, kRefused},
    {"B empty, A bad", kBadHeader, kEmpty, 100, "Runtime error 100: read past the end of FULL.FNT"},
    {"A shorter than a header", kTiny, kShort, 100, "Runtime error 100: read past the end of HALF.FNT"},
    {"A missing", kMissing, kShort, 2, "Runtime error 2: cannot open HALF.FNT"},
    {"B missing", kShort, kMissing, 2, "Runtime error 2: cannot open FULL.FNT"},
    {"A read-only (it is only read)", kReadOnly, kShort, 0, kJoined},
    {"B read-only", kOld, kReadOnly, 5, "Runtime error 5: cannot open FULL.FNT"},
};

testing_support::RunOptions Options(std::vector<std::string> args, std::string keys = "") {
  testing_support::RunOptions options;
  options.args = std::move(args);
  options.keys = std::move(keys);
  return options;
}

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    half_glyphs_ = PsfGlyphs("alt-antiq-8x16.psf");
    full_glyphs_ = PsfGlyphs("Cyr_a8x16.psf");
    rom_font_ = testing_support::RomFontGlyphs();
  }

  // Writes the file with its stamp an hour back, so that any write shows.
  void Put(const Sandbox& box, const std::string& name, const FileShape& shape,
           const std::string& glyphs) const {
    if (shape.length < 0) return;
    box.Write(name, Build(shape, glyphs));
    fs::last_write_time(box.Path(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
    if (shape.read_only) fs::permissions(box.Path(name), fs::perms(0444));
  }

  static void ExpectUntouched(const Sandbox& box, const std::string& name, const std::string& bytes,
                              fs::file_time_type stamp) {
    EXPECT_TRUE(box.Read(name) == bytes) << name;
    EXPECT_EQ(fs::last_write_time(box.Path(name)), stamp) << name;
  }

  std::string half_glyphs_, full_glyphs_, rom_font_;
};

TEST_F(JoinTest, JoinsTheHalvesOrRefusesLeavingFilesAsTheyWere) {
  for (const JoinCase& c : kJoinCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    Put(box, "HALF.FNT", c.half, half_glyphs_);
    Put(box, "FULL.FNT", c.full, full_glyphs_);
    const std::string half = box.Read("HALF.FNT"), full = box.Read("FULL.FNT");
    std::error_code none;
    const auto half_stamp = fs::last_write_time(box.Path("HALF.FNT"), none);
    const auto full_stamp = fs::last_write_time(box.Path("FULL.FNT"), none);

    const RunResult run = box.Tulka(Options({"/Join", "HALF.FNT", "FULL.FNT"}));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out.rfind(std::string(kBanner) + "\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n" + c.line + "\n"), std::string::npos) << run.out;
    EXPECT_TRUE(run.DumpFile("font.bin") == rom_font_) << "the join does not touch the installed font";
    if (c.half.length >= 0) ExpectUntouched(box, "HALF.FNT", half, half_stamp);
    if (c.exit_code == 0) {
      EXPECT_TRUE(box.Read("FULL.FNT") == HeaderBytes() + full.substr(kHeaderBytes, kHalfFontBytes) +
                                              half.substr(kHeaderBytes, kHalfFontBytes));
    } else if (c.full.length >= 0) {
      ExpectUntouched(box, "FULL.FNT", full, full_stamp);
    } else {
      EXPECT_FALSE(box.Exists("FULL.FNT"));
    }
  }
}

// Both reads end before the file is re-created, so the lower half comes back
// as the upper half too.
TEST_F(JoinTest, SameFileAsBothHalvesRepeatsItsLowerHalf) {
  Sandbox box;
  box.Write("font.fnt", HeaderBytes() + full_glyphs_);
  const RunResult run = box.Tulka(Options({"/join", "FONT.FNT", "font.fnt"}));
  EXPECT_EQ(run.exit_code, 0);
  const std::string lower = full_glyphs_.substr(0, kHalfFontBytes);
  EXPECT_TRUE(box.Read("font.fnt") == HeaderBytes() + lower + lower);
}

// The new content replaces the old one whole; a file with a second link is
// rewritten in place, so both names show the joined font, the permissions
// stay, and no temporary file or safety copy is left.
TEST_F(JoinTest, FullFontFileIsReplacedWhole) {
  Sandbox box;
  box.Write("HALF.FNT", Build(kOld, half_glyphs_));
  box.Write("FULL.FNT", Build(kShort, full_glyphs_));
  const std::string old_full = box.Read("FULL.FNT");
  fs::permissions(box.Path("FULL.FNT"), fs::perms(0640));
  fs::create_hard_link(box.Path("FULL.FNT"), box.Path("LINK.FNT"));

  const RunResult run = box.Tulka(Options({"/JOIN", "HALF.FNT", "FULL.FNT"}));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(box.Read("FULL.FNT"), old_full);
  EXPECT_TRUE(box.Read("LINK.FNT") == box.Read("FULL.FNT"));
  EXPECT_EQ(fs::hard_link_count(box.Path("FULL.FNT")), 2u);
  EXPECT_EQ(fs::status(box.Path("FULL.FNT")).permissions(), fs::perms(0640));
  for (const auto& entry : fs::directory_iterator(box.Dir()))
    EXPECT_EQ(entry.path().filename().string().find(".tulka-"), std::string::npos) << entry.path();
}

// A folder that cannot be written keeps no temporary file: the file is
// rewritten in place, behind a safety copy in the state folder that goes once
// the new content is on the disk.
TEST_F(JoinTest, FileInAFolderThatCannotBeWrittenIsRewrittenInPlace) {
  Sandbox box;
  fs::create_directory(box.Path("fonts"));
  box.Write("fonts/HALF.FNT", Build(kOld, half_glyphs_));
  box.Write("fonts/FULL.FNT", Build(kShort, full_glyphs_));
  const std::string old_full = box.Read("fonts/FULL.FNT");
  fs::permissions(box.Path("fonts"), fs::perms(0555));

  const RunResult run = box.Tulka(Options({"/Join", "fonts/HALF.FNT", "fonts/FULL.FNT"}));
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(box.Read("fonts/FULL.FNT") == HeaderBytes() + old_full.substr(kHeaderBytes, kHalfFontBytes) +
                                                half_glyphs_.substr(kHalfFontBytes));
  EXPECT_EQ(std::distance(fs::directory_iterator(box.Path("fonts")), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(box.StateDir()), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace fontfile
