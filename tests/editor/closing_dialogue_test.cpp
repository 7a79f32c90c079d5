// The end of an editing run as a user meets it: the three closing questions,
// the switches that answer the first two in advance, the final save and the
// farewell, and whole runs from a new file to the saved font.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fontfile/font_types.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using testing_support::CommentBytes;
using testing_support::FullFormFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::Sandbox;

constexpr int kScriptUsedUp = 255;  // the run-time error when the key script ends
constexpr size_t kGlyphBytes = fontfile::kDosFormBytes;
constexpr size_t kCommentStart = fontfile::kHeaderBytes + kGlyphBytes;
constexpr size_t kLineBytes = fontfile::kCommentWidth + 1;
constexpr int kLetterA = 65;

const std::string kFarewell = "Thank You for using Quorvantel Software's software !";

const std::string kLeaveTable = "<Esc>";
const std::string kFirstItem = "<Enter>";
const std::string kSecondItem = "<Down><Enter>";
// From the table's start on code 128, Up goes to 64 and Right to 65; the glyph
// editor then clears the grid, sets the top left pixel and keeps the glyph.
const std::string kEditLetterA = "<Up><Right><Enter><Del> <Enter>";
const std::string kTopLeftPixel = "\x80" + std::string(15, '\0');

const std::vector<std::string> kComment = {"Antique letters", "", std::string(70, '='), "drawn by hand"};

std::string GlyphOf(const std::string& glyphs, int code) {
  return glyphs.substr(static_cast<size_t>(code) * 16, 16);
}

std::string WithGlyph(std::string glyphs, int code, const std::string& glyph) {
  glyphs.replace(static_cast<size_t>(code) * 16, 16, glyph);
  return glyphs;
}

std::string FileGlyphs(const std::string& file) { return file.substr(fontfile::kHeaderBytes, kGlyphBytes); }

// A saved comment line: the length byte 70 and the text filled out with blanks.
std::string SavedLine(std::string text) {
  text.resize(fontfile::kCommentWidth, ' ');
  return static_cast<char>(fontfile::kCommentWidth) + text;
}

std::string SavedComment(const std::vector<std::string>& lines) {
  std::string block;
  for (size_t i = 0; i < fontfile::kCommentLines; ++i) block += SavedLine(i < lines.size() ? lines[i] : "");
  return block;
}

// The file holds the given glyphs and, line by line, the saved comment.
void ExpectSavedFile(const std::string& file, const std::string& glyphs,
                     const std::vector<std::string>& lines) {
  ASSERT_EQ(file.size(), static_cast<size_t>(fontfile::kFullFormBytes));
  EXPECT_EQ(file.substr(0, fontfile::kHeaderBytes), testing_support::HeaderBytes());
  EXPECT_TRUE(FileGlyphs(file) == glyphs) << "glyphs in the file";
  const std::string saved = SavedComment(lines);
  for (size_t i = 0; i < fontfile::kCommentLines; ++i)
    EXPECT_EQ(file.substr(kCommentStart + i * kLineBytes, kLineBytes),
              saved.substr(i * kLineBytes, kLineBytes))
        << "comment line " << i + 1;
}

// The speaker's tones; the bell that character 7 rings when the table screen
// first draws itself is left out.
std::vector<std::string> Tones(const RunResult& run) {
  std::istringstream lines(run.DumpFile("tones.txt"));
  std::vector<std::string> tones;
  for (std::string line; std::getline(lines, line);)
    if (line != "BELL") tones.push_back(line);
  return tones;
}

// Rising before each save, falling after it.
std::vector<std::string> SaveTones(int saves) {
  std::vector<std::string> tones;
  for (int i = 0; i < saves; ++i) tones.insert(tones.end(), {"100 100", "1000 100", "1000 100", "100 100"});
  return tones;
}

// The cells of a screen row, one UTF-8 character each.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells.push_back(row.substr(i, length));
    i += length;
  }
  return cells;
}

// count cells from (column, row), 1-based.
std::string Text(const RunResult& run, int column, int row, int count) {
  const std::vector<std::string> cells = Cells(run.ScreenRow(row - 1));
  std::string text;
  for (int i = column; i < column + count && i <= static_cast<int>(cells.size()); ++i)
    text += cells[static_cast<size_t>(i - 1)];
  return text;
}

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// The attribute of count cells from (column, row) is the same throughout.
void ExpectAttribute(const RunResult& run, int column, int row, int count, int attribute, const char* what) {
  for (int i = column; i < column + count; ++i) {
    if (run.Attribute(i, row) == attribute) continue;
    ADD_FAILURE() << what << " at " << i << "," << row << ": attribute " << std::hex << run.Attribute(i, row)
                  << " instead of " << attribute;
    return;
  }
}

// The run ended normally on the farewell: row 1 in light grey with the
// maker's name in white on the cleared screen, the cursor shown again on scan
// lines 6 and 7.
void ExpectFarewell(const RunResult& run) {
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.ScreenRow(0), kFarewell + std::string(80 - kFarewell.size(), ' '));
  ExpectAttribute(run, 1, 1, 20, 0x07, "Thank You for using");
  ExpectAttribute(run, 21, 1, 22, 0x0F, "Quorvantel Software's");
  ExpectAttribute(run, 43, 1, 38, 0x07, "software !");
  for (int row = 2; row <= 25; ++row)
    EXPECT_EQ(run.ScreenRow(row - 1), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(run.DumpFile("cursor.txt").rfind("visible 6 7 ", 0), 0u) << run.DumpFile("cursor.txt");
  EXPECT_NE(run.out.find(kFarewell + "\n"), std::string::npos) << run.out;
}

RunOptions Options(std::vector<std::string> args, std::string keys) {
  RunOptions options;
  options.args = std::move(args);
  options.keys = std::move(keys);
  return options;
}

std::vector<std::string> Args(const std::string& name, const std::vector<std::string>& switches) {
  std::vector<std::string> args = {name};
  args.insert(args.end(), switches.begin(), switches.end());
  return args;
}

// Puts a file, creating its folder.
void Put(const Sandbox& box, const std::string& name, const std::string& bytes) {
  fs::create_directories(box.Path(name).parent_path());
  box.Write(name, bytes);
}

class ClosingDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    glyphs_ = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
    default_glyphs_ = testing_support::DefaultFontGlyphs();
    ASSERT_TRUE(glyphs_ != default_glyphs_);
  }

  std::string glyphs_, default_glyphs_;
};

struct InstalledFontCase {
  const char* what;
  std::string name;  // as typed and as on disk
  std::vector<std::string> switches;
  std::string first_answer;  // empty: question 1 must not be asked
  bool default_font;         // installed at the end, else the file's font stays
};

const InstalledFontCase kInstalledFontCases[] = {
    {"first item keeps the font", "FONT.FNT", {}, kFirstItem, false},
    {"second item loads the default", "FONT.FNT", {}, kSecondItem, true},
    {"Esc loads the default", "FONT.FNT", {}, "<Esc>", true},
    {"F1 keeps the font", "FONT.FNT", {}, "<F1>", false},
    {"/D loads the default unasked", "FONT.FNT", {"/D"}, "", true},
    {"/D wins over /S", "FONT.FNT", {"/S", "/D"}, "", true},
    {"/s keeps the font unasked", "FONT.FNT", {"/s"}, "", false},
    {"the default font file itself", "TULKA.DAT", {}, "", false},
    {"the default font file in lower case", "tulka.dat", {}, "", false},
    {"a name containing it, in a folder", "fonts/oldtulka.dat", {}, "", false},
    {"the default font file with /d", "TULKA.DAT", {"/d"}, "", true},
};

// Questions 2 and 3 are answered with their second item, so nothing more is
// written: the file stays as the table screen wrote it on entry, which for
// this file is byte for byte what was there. Each script holds exactly the
// keys of the questions asked: one question too many or too few leaves the
// run waiting for a key when the script ends.
TEST_F(ClosingDialogueTest, FirstQuestionOrItsSwitchesDecideTheInstalledFont) {
  for (const InstalledFontCase& c : kInstalledFontCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const std::string file = FullFormFile(glyphs_, CommentBytes(kComment));
    Put(box, c.name, file);
    const RunResult run = box.Tulka(
        Options(Args(c.name, c.switches), kLeaveTable + c.first_answer + kSecondItem + kSecondItem));
    ExpectFarewell(run);
    EXPECT_TRUE(run.DumpFile("font.bin") == (c.default_font ? default_glyphs_ : glyphs_)) << "installed font";
    EXPECT_TRUE(box.Read(c.name) == file) << "the file was written again";
    EXPECT_TRUE(Tones(run).empty());
  }
}

struct CommentCase {
  const char* what;
  std::vector<std::string> switches;
  std::string keys;  // from question 1 up to question 3
  bool edited;       // the comment editor ran: an "X" stands before line 1
};

const std::string kTypeX = "X<Esc>";

const CommentCase kCommentCases[] = {
    {"first item edits", {}, kFirstItem + kFirstItem + kTypeX, true},
    {"editor left with Enter on line 10", {}, kFirstItem + kFirstItem + "X" + Repeat("<Enter>", 10), true},
    {"second item", {}, kFirstItem + kSecondItem, false},
    {"Esc", {}, kFirstItem + "<Esc>", false},
    {"F1", {}, kFirstItem + "<F1>", false},
    {"/N with /E edits unasked", {"/N", "/E"}, kFirstItem + kTypeX, true},
    {"/e edits unasked", {"/e"}, kFirstItem + kTypeX, true},
    {"/n skips question and editor", {"/n"}, kFirstItem, false},
    {"/N after Esc at question 1", {"/N"}, "<Esc>", false},
    {"/N with /D: only question 3", {"/D", "/N"}, "", false},
};

// Question 3 is answered with its first item each time: the file then holds
// the comment with every line filled out to 70 characters, edited or not; a
// line whose length byte claims more than 70 keeps its first 70.
TEST_F(ClosingDialogueTest, SecondQuestionOrItsSwitchesDecideWhetherTheCommentIsEdited) {
  std::string comment = CommentBytes(kComment);
  comment[4 * kLineBytes] = static_cast<char>(200);
  comment.replace(4 * kLineBytes + 1, 70, std::string(70, 'd'));
  std::vector<std::string> lines = kComment;
  lines.push_back(std::string(70, 'd'));
  for (const CommentCase& c : kCommentCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("FONT.FNT", FullFormFile(glyphs_, comment));
    const RunResult run = box.Tulka(Options(Args("FONT.FNT", c.switches), kLeaveTable + c.keys + kFirstItem));
    ExpectFarewell(run);
    std::vector<std::string> expected = lines;
    if (c.edited) expected[0] = "X" + expected[0];
    ExpectSavedFile(box.Read("FONT.FNT"), glyphs_, expected);
    EXPECT_EQ(Tones(run), SaveTones(1));
  }
}

struct UpdateCase {
  const char* what;
  std::string table_keys;  // before leaving the table
  std::string third_answer;
  bool edited_in_file;      // glyph 65 in the file is the top left pixel
  std::string installed_a;  // glyph 65 installed at the end; empty: the file's own
  int saves;                // on the table screen
};

// The file starts in short form; the table screen writes it in full on entry,
// with the empty comment it then has. The comment is edited at question 2
// ("X" on line 1); only an answer of 1 at question 3 saves it.
TEST_F(ClosingDialogueTest, OnlyTheFirstAnswerToTheLastQuestionWritesTheFile) {
  const std::string cleared(16, '\0');
  const UpdateCase cases[] = {
      {"second item", "", kSecondItem, false, "", 0},
      {"Esc", "", "<Esc>", false, "", 0},
      {"F1", "", "<F1>", false, "", 0},
      {"kept glyph, not saved", kEditLetterA, kSecondItem, false, kTopLeftPixel, 0},
      {"saved with *, then changed again", kEditLetterA + "*<Enter><Del><Enter>", "<Esc>", true, cleared, 1},
      {"first item saves", kEditLetterA, kFirstItem, true, kTopLeftPixel, 0},
  };
  const std::string file_a = GlyphOf(glyphs_, kLetterA);
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("FONT.FNT", testing_support::ShortFormFile(glyphs_));
    const RunResult run = box.Tulka(Options(
        {"FONT.FNT"}, c.table_keys + kLeaveTable + kFirstItem + kFirstItem + kTypeX + c.third_answer));
    ExpectFarewell(run);
    const std::string file = box.Read("FONT.FNT");
    const std::string file_glyph_a = c.edited_in_file ? kTopLeftPixel : file_a;
    EXPECT_EQ(GlyphOf(FileGlyphs(file), kLetterA), file_glyph_a);
    const std::string expected_glyphs = WithGlyph(glyphs_, kLetterA, file_glyph_a);
    const bool final_save = c.third_answer == kFirstItem;
    if (final_save) {
      ExpectSavedFile(file, expected_glyphs, {"X"});
    } else {
      EXPECT_TRUE(file == FullFormFile(expected_glyphs, std::string(fontfile::kCommentBytes, '\0')))
          << "the file";
    }
    const std::string installed = c.installed_a.empty() ? file_a : c.installed_a;
    EXPECT_TRUE(run.DumpFile("font.bin") == WithGlyph(glyphs_, kLetterA, installed)) << "installed font";
    EXPECT_EQ(Tones(run), SaveTones(c.saves + (final_save ? 1 : 0)));
  }
}

// A first run on a new file, every step with its usual key: letter A reduced
// to its top left pixel and saved, the font kept, a comment typed and the
// whole file saved.
TEST_F(ClosingDialogueTest, NewUserMakesAFontAndSavesItWithAComment) {
  Sandbox box;
  const std::string comment = "My first font: an A of one pixel";
  const RunResult run = box.Tulka(Options({"first.fnt"}, kEditLetterA + "*" + kLeaveTable + kFirstItem +
                                                             kFirstItem + comment + "<Esc>" + kFirstItem));
  ExpectFarewell(run);
  const std::string file = box.Read("first.fnt");
  const std::string expected_glyphs = WithGlyph(default_glyphs_, kLetterA, kTopLeftPixel);
  ExpectSavedFile(file, expected_glyphs, {comment});
  EXPECT_EQ(GlyphOf(FileGlyphs(file), kLetterA), kTopLeftPixel);
  EXPECT_TRUE(run.DumpFile("font.bin") == expected_glyphs) << "installed font";
  EXPECT_EQ(Tones(run), SaveTones(2));
}

struct QuestionScreen {
  const char* what;
  std::string keys;  // the run stops waiting at the question
  int row;
  std::string text;
  int x1, y1, x2, y2;
  std::string first_item, second_item;
  int window_back, frame_fore;
  bool comment;  // shown on rows 3 to 12
};

std::ostream& operator<<(std::ostream& out, const QuestionScreen& c) { return out << c.what; }

const QuestionScreen kQuestionScreens[] = {
    {"question 1", kLeaveTable, 7, "       Would You like to set font you've edited ???", 25, 20, 55, 23,
     "Yes, set this font", "No, load the default font", 6, 3, false},
    {"question 2", kLeaveTable + kFirstItem, 17, "           Would You like to add / edit comment???", 20, 20,
     60, 23, "Yes, edit the comment", "No, do not edit the comment", 6, 3, true},
    {"question 3", kLeaveTable + kFirstItem + kSecondItem, 17,
     "           Would You like to update the font file???", 19, 20, 61, 23,
     "Yes, save the font and the comment", "No, do not save the font and the comment", 4, 14, true},
};

class QuestionScreenTest : public ClosingDialogueTest,
                           public ::testing::WithParamInterface<QuestionScreen> {};

// The screen of a run that stopped in a menu. The report of that end, written
// below the menu's bottom edge on row 23, scrolls the screen up one row; the
// rows here are those before the scroll.
class MenuScreen {
 public:
  explicit MenuScreen(const RunResult& run) : run_(run) {
    EXPECT_EQ(run.exit_code, kScriptUsedUp) << run.out;
    EXPECT_EQ(run.ScreenRow(23).rfind("Runtime error 255", 0), 0u) << run.ScreenRow(23);
  }
  std::string Text(int column, int row, int count) const {
    return editor::Text(run_, column, row - 1, count);
  }
  std::string Row(int row) const { return run_.ScreenRow(row - 2); }
  void ExpectAttribute(int column, int row, int count, int attribute, const char* what) const {
    editor::ExpectAttribute(run_, column, row - 1, count, attribute, what);
  }

 private:
  const RunResult& run_;
};

// Each question in white on blue at column 10, its menu framed in double
// lines with the first item highlighted, on a screen cleared to white on blue.
TEST_P(QuestionScreenTest, QuestionAndMenuStandInTheirPlacesAndColours) {
  const QuestionScreen& q = GetParam();
  Sandbox box;
  box.Write("FONT.FNT", FullFormFile(glyphs_, CommentBytes(kComment)));
  const RunResult run = box.Tulka(Options({"FONT.FNT"}, q.keys));
  const MenuScreen screen(run);

  const int length = static_cast<int>(q.text.size());
  EXPECT_EQ(screen.Text(10, q.row, length), q.text);
  screen.ExpectAttribute(10, q.row, length, 0x1F, "question");
  EXPECT_EQ(screen.Text(1, q.row, 9), std::string(9, ' '));

  const int inside = q.x2 - q.x1 - 1;
  const int frame = q.frame_fore | q.window_back << 4;
  EXPECT_EQ(screen.Text(q.x1, q.y1, inside + 2), "\u2554" + Repeat("\u2550", inside) + "\u2557");
  EXPECT_EQ(screen.Text(q.x1, q.y2, inside + 2), "\u255A" + Repeat("\u2550", inside) + "\u255D");
  screen.ExpectAttribute(q.x1, q.y1, inside + 2, frame, "top edge");
  screen.ExpectAttribute(q.x1, q.y2, inside + 2, frame, "bottom edge");
  const std::string items[] = {q.first_item, q.second_item};
  for (int i = 0; i < 2; ++i) {
    const int row = q.y1 + 1 + i;
    std::string item = items[i];
    item.resize(static_cast<size_t>(inside), ' ');
    EXPECT_EQ(screen.Text(q.x1, row, inside + 2), "\u2551" + item + "\u2551");
    screen.ExpectAttribute(q.x1, row, 1, frame, "left side");
    screen.ExpectAttribute(q.x2, row, 1, frame, "right side");
    screen.ExpectAttribute(q.x1 + 1, row, inside, i == 0 ? 0x1A : (15 | q.window_back << 4), "item");
  }
  EXPECT_EQ(screen.Text(1, q.y1, q.x1 - 1), std::string(static_cast<size_t>(q.x1 - 1), ' '));
  EXPECT_EQ(run.DumpFile("cursor.txt").rfind("hidden", 0), 0u) << run.DumpFile("cursor.txt");

  EXPECT_EQ(screen.Row(2), std::string(80, ' '));
  screen.ExpectAttribute(1, 2, 80, 0x1F, "cleared row 2");
  const std::string shown =
      q.comment ? " >> :" + SavedLine(kComment[0]).substr(1) + ": << " : std::string(80, ' ');
  EXPECT_EQ(screen.Row(3), shown);
}

INSTANTIATE_TEST_SUITE_P(Questions, QuestionScreenTest, ::testing::ValuesIn(kQuestionScreens));

// A zone in which it is now 4:05:01 in the morning, so that the hour, minute
// and second of a stamp made in the next seconds have one digit each.
struct Zone {
  std::string tz;
  long behind_utc = 0;  // seconds
};

Zone EarlyMorningZone() {
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  const long since_midnight = utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec;
  const long behind = since_midnight - (4 * 3600L + 5 * 60L + 1);
  const long size = std::labs(behind);
  char tz[32];
  std::snprintf(tz, sizeof tz, "XYZ%c%02ld:%02ld:%02ld", behind < 0 ? '-' : '+', size / 3600, size / 60 % 60,
                size % 60);
  return {tz, behind};
}

struct HeadingCase {
  const char* what;
  std::string typed;
  bool exists;
  std::string shown;
};

// The heading gives the date and time of the table screen's write in this
// run, not the stamp the file had before, without leading zeros.
TEST_F(ClosingDialogueTest, HeadingShowsTheNameAndTheStampOfTheLastWrite) {
  const HeadingCase cases[] = {
      {"new file typed in lower case", "new.fnt", false, "NEW.FNT"},
      {"existing file in a folder", "fonts/Old.Fnt", true, "FONTS/OLD.FNT"},
      {"Cyrillic name", "шрифт.fnt", false, "ШРИФТ.FNT"},
  };
  const std::regex heading(
      R"(  File : (.*)\. Created : ([1-9]\d?)/([1-9]\d?)/(\d{4}) at (0|[1-9]\d?):(0|[1-9]\d?):(0|[1-9]\d?)\. *)");
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    if (c.exists) {
      Put(box, c.typed, FullFormFile(glyphs_, CommentBytes(kComment)));
      fs::last_write_time(box.Path(c.typed), fs::file_time_type::clock::now() - std::chrono::hours(49));
    }
    const Zone zone = EarlyMorningZone();
    // The run stops in the comment editor, whose cursor stands high enough
    // for the report of that end to leave row 1 in place.
    RunOptions options = Options({c.typed}, kLeaveTable + kFirstItem + kFirstItem);
    options.env["TZ"] = zone.tz;
    const RunResult run = box.Tulka(options);
    ASSERT_EQ(run.exit_code, kScriptUsedUp) << run.out;

    const std::string row = run.ScreenRow(0);
    std::smatch part;
    ASSERT_TRUE(std::regex_match(row, part, heading)) << row;
    EXPECT_EQ(part[1].str(), c.shown);
    const std::vector<std::string> cells = Cells(row);
    int end = static_cast<int>(cells.size());
    while (end > 0 && cells[static_cast<size_t>(end - 1)] == " ") --end;
    ExpectAttribute(run, 3, 1, end - 2, 0x1E, "heading");

    struct stat info {};
    ASSERT_EQ(stat(box.Path(c.typed).c_str(), &info), 0);
    const time_t local_seconds = info.st_mtime - zone.behind_utc;
    tm local{};
    gmtime_r(&local_seconds, &local);
    const int expected[] = {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                            local.tm_hour, local.tm_min,     local.tm_sec};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(std::stoi(part[i + 2].str()), expected[i]) << "field " << i + 1;
  }
}

// The editor copied as bin/myedit with no bin/myedit.dat beside it: an
// existing file loads, but the default font that "/D" asks for at the end is
// missing. The edited font stays installed, the dialogue goes on, and the
// last question still saves the work; the run then ends with run-time error
// 2 instead of the farewell.
TEST_F(ClosingDialogueTest, MissingDefaultFontAtTheEndStillLetsTheWorkBeSaved) {
  Sandbox box;
  fs::create_directory(box.Path("bin"));
  fs::copy_file(testing_support::TulkaPath(), box.Path("bin/myedit"));
  box.Write("FONT.FNT", testing_support::ShortFormFile(glyphs_));
  const RunResult run = box.Run(box.Path("bin/myedit"),
                                Options({"FONT.FNT", "/D", "/N"}, kEditLetterA + kLeaveTable + "<Enter>"));
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.out.find("Runtime error 2: cannot open " + box.Path("bin/myedit.dat").string()),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find(kFarewell), std::string::npos) << run.out;
  ExpectSavedFile(box.Read("FONT.FNT"), WithGlyph(glyphs_, kLetterA, kTopLeftPixel), {});
  EXPECT_TRUE(run.DumpFile("font.bin") == WithGlyph(glyphs_, kLetterA, kTopLeftPixel)) << "installed font";
}

}  // namespace
}  // namespace editor
