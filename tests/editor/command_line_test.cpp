// The editor's command line as a user runs it: the commands that end the run
// at once, the loading of the named file and its faults, and the font each run
// leaves installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fontfile/font_types.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::PsfGlyphs;
using testing_support::RunResult;
using testing_support::Sandbox;

const std::string kBanner = "Text mode font editor (TM), Quorvantel Software.";
const std::string kUsageStart =
    "Quorvantel Software presents: Text Mode Font Editor (TM). Ver. 3.00\n\nUsage :\n"
    "   VELMORIN [FileName [/SET] | [/!SET]] | [/DEFAULT] [/1] [EditOpt],\n";
const std::string kUsageJoinLine = "   TULKA /Join 128-font 256-font  (Only TULKA file format.)\n";
const std::string kNotRecognised = "Cannot recognize file !";

// A full-form file with a one-line comment.
std::string FullFormFile(const std::string& glyphs) {
  return testing_support::FullFormFile(glyphs, testing_support::CommentBytes({"hello"}));
}

// The names in the folder that a run could have made; the sandbox's own
// folders start with a dot.
std::vector<std::string> UserFiles(const Sandbox& box) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name.front() != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

testing_support::RunOptions Options(std::vector<std::string> args, std::string keys = "") {
  testing_support::RunOptions options;
  options.args = std::move(args);
  options.keys = std::move(keys);
  return options;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Files that a run must leave as they were: bytes and time stamp.
class Untouched {
 public:
  Untouched(const Sandbox& box, std::vector<std::string> names) : box_(box), names_(std::move(names)) {
    for (const std::string& name : names_) {
      fs::last_write_time(box.Path(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
      bytes_.push_back(box.Read(name));
      stamps_.push_back(fs::last_write_time(box.Path(name)));
    }
  }
  void Check() const {
    for (size_t i = 0; i < names_.size(); ++i) {
      EXPECT_TRUE(box_.Read(names_[i]) == bytes_[i]) << names_[i];
      EXPECT_EQ(fs::last_write_time(box_.Path(names_[i])), stamps_[i]) << names_[i];
    }
  }

 private:
  const Sandbox& box_;
  std::vector<std::string> names_;
  std::vector<std::string> bytes_;
  std::vector<fs::file_time_type> stamps_;
};

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    glyphs_ = PsfGlyphs("alt-antiq-8x16.psf");
    rom_font_ = testing_support::RomFontGlyphs();
    default_font_ = testing_support::DefaultFontGlyphs();
  }

  std::string glyphs_, rom_font_, default_font_;
};

struct DispatchCase {
  const char* what;
  std::vector<std::string> args;
  int exit_code;
  std::string out_start;  // standard output begins so
  bool usage;             // the usage screen is shown
};

const std::string kSetFirst = kBanner + "\n SET must be a second parameter, First is a filename !!!\n";
const std::string kUsage = kBanner + "\n" + kUsageStart;

const DispatchCase kDispatchCases[] = {
    {"no parameters", {}, 0, "Please, specify the name of the file in the command line.\n", false},
    {"/SET first", {"/SET", "FONT.FNT", "/?"}, 5, kSetFirst, false},
    {"/set first", {"/set"}, 5, kSetFirst, false},
    {"/? after a file name", {"FONT.FNT", "/?"}, 0, kUsage, true},
    {"/? first", {"/?", "FONT.FNT", "/SET"}, 0, kUsage, true},
    {"--help", {"--help"}, 0, kUsage, true},
    {"-h", {"-h"}, 0, kUsage, true},
    {"/DEFAULT before /Join", {"/DEFAULT", "/Join", "HALF.FNT", "FULL.FNT"}, 6, kBanner + "\n\n", false},
    {"/default with a file", {"FONT.FNT", "/default"}, 6, kBanner + "\n\n", false},
};

// None of these runs reads or writes a font file or installs a font.
TEST_F(CommandLineTest, CommandsThatEndTheRunAtOnce) {
  for (const DispatchCase& c : kDispatchCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("FONT.FNT", FullFormFile(glyphs_));
    box.Write("HALF.FNT", HeaderBytes() + glyphs_.substr(0, fontfile::kHalfFontBytes));
    box.Write("FULL.FNT", HeaderBytes() + glyphs_);
    const Untouched files(box, {"FONT.FNT", "HALF.FNT", "FULL.FNT"});

    const RunResult run = box.Tulka(Options(c.args));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_TRUE(StartsWith(run.out, c.out_start)) << run.out;
    EXPECT_EQ(Contains(run.out, kUsageJoinLine), c.usage) << run.out;
    EXPECT_FALSE(Contains(run.out, "Runtime error")) << run.out;
    EXPECT_TRUE(run.DumpFile("font.bin") == rom_font_) << "installed font";
    files.Check();
    EXPECT_EQ(UserFiles(box), (std::vector<std::string>{"FONT.FNT", "FULL.FNT", "HALF.FNT"}));
  }
}

TEST_F(CommandLineTest, UsageScreenEndsWithTheJoinLinesAndCredits) {
  Sandbox box;
  const RunResult run = box.Tulka(Options({"-h"}));
  const std::string end = kUsageJoinLine +
                          "In this case second part of ASCII  table, stored in <128-font>, will be\n"
                          "placed on 2nd part of ASCII table, stored in 256-font.\n";
  const size_t at = run.out.find(end);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string credits = run.out.substr(at + end.size());
  EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 1) << "one credits line: " << credits;
  EXPECT_GT(credits.size(), 1u);
}

// What lies on disk under the typed name, and what the run then does.
enum class Entry { kFile, kReadOnlyFile, kFolder };

struct LoadCase {
  const char* what;
  Entry entry;
  std::string disk_name;
  std::string bytes;
  std::vector<std::string> args;
  int exit_code;
  std::string line;       // a line of standard output
  bool glyphs_installed;  // else the built-in font stays
};

std::string WithLength(std::string bytes, size_t length) {
  bytes.resize(length, '\x5A');
  return bytes;
}

std::string WithByte(std::string bytes, size_t offset, char value) {
  bytes[offset] = value;
  return bytes;
}

// Each run ends before the editor's screens: the file is never written.
TEST_F(CommandLineTest, ExistingFileIsLoadedOrRefused) {
  const std::string full = FullFormFile(glyphs_);
  const std::string font = HeaderBytes() + glyphs_;
  const std::string short_read = "Runtime error 100: read past the end of FONT.FNT";
  const std::string denied = "Runtime error 5: cannot open FONT.FNT";
  const std::vector<std::string> plain = {"FONT.FNT"}, set = {"FONT.FNT", "/SET"};
  constexpr Entry kFile = Entry::kFile;
  // clang-format off
  const LoadCase cases[] = {
      {"empty file", kFile, "FONT.FNT", "", plain, 100, short_read, false},
      {"old 128-glyph form", kFile, "FONT.FNT", font.substr(0, 2096), set, 100, short_read, false},
      {"4143 bytes", kFile, "FONT.FNT", font.substr(0, 4143), plain, 0, kNotRecognised, false},
      {"2097 bytes", kFile, "FONT.FNT", font.substr(0, 2097), plain, 0, kNotRecognised, false},
      {"bare glyph table", kFile, "FONT.FNT", glyphs_, plain, 0, kNotRecognised, false},
      {"length byte 47", kFile, "FONT.FNT", WithByte(full, 0, 47), plain, 0, kNotRecognised, false},
      {"letter changed", kFile, "FONT.FNT", WithByte(full, 36, 'X'), plain, 0, kNotRecognised, false},
      {"case changed", kFile, "FONT.FNT", WithByte(full, 21, 'C'), plain, 0, kNotRecognised, false},
      {"read-only file", Entry::kReadOnlyFile, "FONT.FNT", full, plain, 5, denied, false},
      {"folder of that name", Entry::kFolder, "FONT.FNT", "", plain, 5, denied, false},
      {"wildcards that match", kFile, "FONT.FNT", full, {"F*.FNT", "/SET"}, 2,
       "Runtime error 2: cannot open F*.FNT", false},
      {"short form, /SET", kFile, "FONT.FNT", font, set, 0, kBanner, true},
      {"between short and full, /SET", kFile, "FONT.FNT", WithLength(font, 4500), set, 0, kBanner, true},
      {"longer than full, any reserved byte, /SET", kFile, "FONT.FNT",
       WithByte(WithLength(full, 6000), 47, '\xFF'), set, 0, kBanner, true},
      {"typed in another case, /set", kFile, "Font.Fnt", full, {"font.fnt", "/set"}, 0, kBanner, true},
      {"/SET with /!SET", kFile, "FONT.FNT", full, {"FONT.FNT", "/SET", "/!SET"}, 0, kBanner, false},
      {"/!SET before /SET", kFile, "FONT.FNT", full, {"FONT.FNT", "/!set", "/Set"}, 0, kBanner, false},
  };
  // clang-format on
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    std::vector<std::string> files;
    if (c.entry == Entry::kFolder) {
      fs::create_directory(box.Path(c.disk_name));
    } else {
      box.Write(c.disk_name, c.bytes);
      files.push_back(c.disk_name);
    }
    const Untouched untouched(box, files);
    if (c.entry == Entry::kReadOnlyFile) fs::permissions(box.Path(c.disk_name), fs::perms(0444));

    const RunResult run = box.Tulka(Options(c.args));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_TRUE(StartsWith(run.out, kBanner + "\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, c.line + "\n")) << run.out;
    EXPECT_TRUE(run.DumpFile("font.bin") == (c.glyphs_installed ? glyphs_ : rom_font_)) << "installed font";
    untouched.Check();
    EXPECT_EQ(UserFiles(box), std::vector<std::string>{c.disk_name});
  }
}

struct UnusualLengthCase {
  const char* what;
  int64_t length;
  bool kept;  // the save on entering the table would drop bytes of it
};

const UnusualLengthCase kUnusualLengthCases[] = {
    {"short form", fontfile::kShortFormBytes, false},
    {"between short and full: a cut comment", 4500, true},
    {"full form", fontfile::kFullFormBytes, false},
    {"longer than full", 6000, true},
};

// The save on entering the table rewrites a native file in full form; a file
// of any other length is first kept whole beside it, and a line after the
// run says where.
TEST_F(CommandLineTest, ANativeFileOfAnUnusualLengthIsKeptWholeBeforeTheFirstSave) {
  const std::string full = FullFormFile(glyphs_);
  for (const UnusualLengthCase& c : kUnusualLengthCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    std::string bytes = WithLength(full, static_cast<size_t>(c.length));
    // A comment cut short, or bytes past it that the save would not keep.
    for (size_t i = static_cast<size_t>(fontfile::kShortFormBytes); i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>('A' + i % 26);
    }
    box.Write("FONT.FNT", bytes);
    const RunResult run = box.Tulka(Options({"FONT.FNT", "/S", "/N"}, "<Esc><Esc>"));
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(box.Read("FONT.FNT").size(), static_cast<size_t>(fontfile::kFullFormBytes));
    const std::string line =
        "FONT.FNT was " + std::to_string(c.length) + " bytes long; all of them are kept in FONT.FNT.saved.";
    EXPECT_EQ(Contains(run.out, line + "\n"), c.kept) << run.out;
    if (c.kept) {
      EXPECT_TRUE(box.Read("FONT.FNT.saved") == bytes) << "the whole file, kept";
      EXPECT_EQ(UserFiles(box), (std::vector<std::string>{"FONT.FNT", "FONT.FNT.saved"}));
    } else {
      EXPECT_EQ(UserFiles(box), std::vector<std::string>{"FONT.FNT"});
    }
  }
}

struct EditorStartCase {
  const char* what;
  std::string disk_name;  // empty: the file does not exist
  std::string bytes;      // of the existing file
  std::vector<std::string> args;
  bool file_font;       // the file's font installed, else the default font
  std::string comment;  // the comment block the run starts with
};

// These runs go on to the editor. Until its screens are there the run ends
// at the hand-over; afterwards it ends at the closing dialogue when the key
// script runs out. Either way the font installed at start-up is left, and the
// file is as it was or written whole with the font and comment the run
// started with.
TEST_F(CommandLineTest, EditorStartsWithTheFontInstalled) {
  const std::string no_comment(fontfile::kCommentBytes, '\0');
  std::string comment = no_comment;
  comment.replace(0, 9,
                  "\x08"
                  "comments");
  const std::string font = HeaderBytes() + glyphs_;
  const EditorStartCase cases[] = {
      {"existing full form", "FONT.FNT", font + comment, {"FONT.FNT"}, true, comment},
      {"existing, typed in another case", "Font.Fnt", font + comment, {"FONT.FNT"}, true, comment},
      {"existing short form", "FONT.FNT", font, {"FONT.FNT"}, true, no_comment},
      {"between short and full", "FONT.FNT", font + std::string(400, '\x5A'), {"FONT.FNT"}, true, no_comment},
      {"longer than full",
       "FONT.FNT",
       font + std::string(300, '\x5A') + comment,
       {"FONT.FNT"},
       true,
       comment},
      {"new file", "", "", {"New.Fnt"}, false, no_comment},
      {"new file with /SET", "", "", {"New.Fnt", "/SET"}, false, no_comment},
      {"new file with /!SET", "", "", {"New.Fnt", "/!SET"}, false, no_comment},
  };
  for (const EditorStartCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    if (!c.disk_name.empty()) box.Write(c.disk_name, c.bytes);
    const RunResult run = box.Tulka(Options(c.args, "<Esc>"));
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255) << run.exit_code << run.out;
    EXPECT_FALSE(Contains(run.out, kNotRecognised)) << run.out;
    const std::string& expected_font = c.file_font ? glyphs_ : default_font_;
    EXPECT_TRUE(run.DumpFile("font.bin") == expected_font) << "installed font";
    // A new file has the name as typed, an existing one keeps its own.
    const std::string name = c.disk_name.empty() ? c.args[0] : c.disk_name;
    const std::vector<std::string> files = UserFiles(box);
    if (c.disk_name.empty()) {
      EXPECT_TRUE(files.empty() || files == std::vector<std::string>{name}) << files.size();
    } else if (c.bytes.size() != fontfile::kShortFormBytes && c.bytes.size() != fontfile::kFullFormBytes) {
      // The entry save keeps a file of another length whole first.
      EXPECT_EQ(files, (std::vector<std::string>{name, name + ".saved"}));
      EXPECT_TRUE(box.Read(name + ".saved") == c.bytes);
    } else {
      EXPECT_EQ(files, std::vector<std::string>{name});
    }
    if (!files.empty()) {
      const std::string now = box.Read(name);
      EXPECT_TRUE(now == c.bytes || now == HeaderBytes() + expected_font + c.comment)
          << "file of " << now.size();
    }
  }
}

// The adapter keeps its font between runs: /SET leaves the file's font
// installed, /!SET with /SET leaves what was there, /DEFAULT puts the
// built-in font back.
TEST_F(CommandLineTest, InstalledFontOutlivesTheRun) {
  Sandbox box;
  box.Write("FONT.FNT", FullFormFile(glyphs_));
  box.Write("OTHER.FNT", FullFormFile(PsfGlyphs("Cyr_a8x16.psf")));

  EXPECT_EQ(box.Tulka(Options({"FONT.FNT", "/SET"})).exit_code, 0);
  EXPECT_TRUE(box.Tulka(Options({})).DumpFile("font.bin") == glyphs_) << "installed font";
  EXPECT_EQ(box.Tulka(Options({"OTHER.FNT", "/SET", "/!SET"})).exit_code, 0);
  EXPECT_TRUE(box.Tulka(Options({})).DumpFile("font.bin") == glyphs_) << "installed font";
  const RunResult restore = box.Tulka(Options({"/DEFAULT"}));
  EXPECT_EQ(restore.exit_code, 6);
  EXPECT_TRUE(restore.DumpFile("font.bin") == rom_font_) << "installed font";
  EXPECT_TRUE(box.Tulka(Options({})).DumpFile("font.bin") == rom_font_) << "installed font";
}

}  // namespace
}  // namespace editor
