// The built programs on a pseudo-terminal whose other side is a real
// terminal emulator: the editor shows what its headless run shows, cell for
// cell; a comment's escape sequences stay glyphs; line mode, a dumb terminal
// and a standard input that does not block.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/machine/vga.h"
#include "platform/terminal/ansi_colours.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_run.h"
#include "tests/support/terminal_probe.h"

namespace platform {
namespace {

using testing_support::Emulator;
using testing_support::Ending;
using testing_support::ExpectTerminalGivenBack;
using testing_support::Launch;
using testing_support::PtyRun;

// Whether the emulator's cell shows the attribute's colours: light grey on
// black as the terminal's default pair, else the ANSI colours of VGA's.
bool ShowsAttribute(const VTermScreenCell& cell, uint8_t attribute) {
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  if ((cell.attrs.blink != 0) != ((attribute & 0x80) != 0)) return false;
  if (fore == 7 && back == 0)
    return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  return VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
         cell.fg.indexed.idx == (fore >= 8 ? 8 : 0) + AnsiColourOf(fore) &&
         cell.bg.indexed.idx == AnsiColourOf(back);
}

// The screen a headless run of the same program left, from its dump.
struct DumpedScreen {
  std::vector<std::u32string> rows;
  std::vector<std::vector<uint8_t>> attributes;
  int cursor_row = -1;
};

DumpedScreen ReadDump(const testing_support::RunResult& result) {
  DumpedScreen dump;
  std::istringstream screen(result.DumpFile("screen.txt"));
  for (std::string line; std::getline(screen, line);) {
    std::u32string row;
    for (std::string_view rest = line; !rest.empty();) {
      const Utf8Step step = DecodeUtf8(rest);
      if (step.bytes <= 0) break;
      row += step.code_point;
      rest.remove_prefix(static_cast<size_t>(step.bytes));
    }
    dump.rows.push_back(row);
  }
  std::istringstream attributes(result.DumpFile("attrs.txt"));
  for (std::string line; std::getline(attributes, line);) {
    std::istringstream hex(line);
    std::vector<uint8_t> row;
    for (unsigned value; hex >> std::hex >> value;) row.push_back(static_cast<uint8_t>(value));
    dump.attributes.push_back(row);
  }
  std::istringstream cursor(result.DumpFile("cursor.txt"));
  std::string visibility;
  int start = 0, end = 0, column = 0;
  cursor >> visibility >> start >> end >> column >> dump.cursor_row;
  --dump.cursor_row;
  return dump;
}

// The terminal shows what the headless run's screen holds, cell for cell.
// The headless run ended with the report of the break from its used-up key
// script: written from its row down to the cursor, it may have scrolled the
// screen up by a few rows. Those rows are left out, the scroll is found by
// lining the texts up, and rows the caller names (a time of day) are skipped.
class DumpComparison {
 public:
  DumpComparison(const Emulator& screen, const DumpedScreen& dump, const std::vector<int>& skip_rows)
      : screen_(screen), dump_(dump), skip_rows_(skip_rows) {}

  // Whether the terminal shows the dump now: a frame the terminal has only
  // in part does not.
  bool Shows() const {
    const int scrolled = Scroll();
    if (scrolled < 0) return false;
    for (int row = 0; row < ReportRow(); ++row) {
      if (Skipped(row + scrolled)) continue;
      if (dump_.rows[static_cast<size_t>(row)].size() != static_cast<size_t>(kScreenColumns)) return false;
      for (int column = 0; column < kScreenColumns; ++column) {
        if (!CellMatches(column, row, scrolled)) return false;
      }
    }
    return true;
  }

  // The same, each difference reported.
  void Expect() const {
    ASSERT_EQ(dump_.rows.size(), static_cast<size_t>(kScreenRows));
    ASSERT_EQ(dump_.attributes.size(), static_cast<size_t>(kScreenRows));
    ASSERT_LT(ReportRow(), kScreenRows) << "the break's report is on the screen";
    const int scrolled = Scroll();
    ASSERT_GE(scrolled, 0) << "no scroll of the headless screen lines up with the terminal";
    for (int row = 0; row < ReportRow(); ++row) {
      if (Skipped(row + scrolled)) continue;
      ASSERT_EQ(dump_.rows[static_cast<size_t>(row)].size(), static_cast<size_t>(kScreenColumns))
          << "row " << row;
      for (int column = 0; column < kScreenColumns; ++column) {
        const auto at = static_cast<size_t>(column);
        EXPECT_EQ(screen_.Glyph(column, row + scrolled), dump_.rows[static_cast<size_t>(row)][at])
            << "column " << column << ", row " << row + scrolled;
        EXPECT_TRUE(ShowsAttribute(screen_.At(column, row + scrolled),
                                   dump_.attributes[static_cast<size_t>(row)][at]))
            << "column " << column << ", row " << row + scrolled;
      }
    }
  }

 private:
  int ReportRow() const {
    int row = 0;
    while (row < static_cast<int>(dump_.rows.size()) &&
           dump_.rows[static_cast<size_t>(row)].find(U"Runtime error") == std::u32string::npos) {
      ++row;
    }
    return row;
  }

  bool Skipped(int terminal_row) const {
    return std::find(skip_rows_.begin(), skip_rows_.end(), terminal_row) != skip_rows_.end();
  }

  bool TextMatches(int row, int scrolled) const {
    const std::u32string& glyphs = dump_.rows[static_cast<size_t>(row)];
    for (int column = 0; column < kScreenColumns && column < static_cast<int>(glyphs.size()); ++column) {
      if (screen_.Glyph(column, row + scrolled) != glyphs[static_cast<size_t>(column)]) return false;
    }
    return true;
  }

  bool CellMatches(int column, int row, int scrolled) const {
    const auto at = static_cast<size_t>(column);
    return screen_.Glyph(column, row + scrolled) == dump_.rows[static_cast<size_t>(row)][at] &&
           ShowsAttribute(screen_.At(column, row + scrolled), dump_.attributes[static_cast<size_t>(row)][at]);
  }

  // The scroll (0 to 3 rows) by which the texts above the report line up, or -1.
  int Scroll() const {
    if (dump_.rows.size() != static_cast<size_t>(kScreenRows) ||
        dump_.attributes.size() != static_cast<size_t>(kScreenRows) || ReportRow() >= kScreenRows) {
      return -1;
    }
    for (int scrolled = 0; scrolled <= 3; ++scrolled) {
      bool all = true;
      for (int row = 0; row < ReportRow() && all; ++row)
        all = Skipped(row + scrolled) || TextMatches(row, scrolled);
      if (all) return scrolled;
    }
    return -1;
  }

  const Emulator& screen_;
  const DumpedScreen& dump_;
  const std::vector<int>& skip_rows_;
};

int Bells(const testing_support::RunResult& result) {
  std::istringstream tones(result.DumpFile("tones.txt"));
  int bells = 0;
  for (std::string line; std::getline(tones, line);) bells += line == "BELL" ? 1 : 0;
  return bells;
}

Launch Tulka(const testing_support::Sandbox& sandbox, std::vector<std::string> parameters) {
  Launch launch;
  launch.command = {testing_support::TulkaPath().string()};
  launch.command.insert(launch.command.end(), parameters.begin(), parameters.end());
  launch.cwd = sandbox.Dir();
  return launch;
}

TEST(TerminalProgramsTest, TheEditorsFirstScreenIsTheHeadlessOne) {
  const testing_support::Sandbox headless;
  const DumpedScreen expected =
      ReadDump(headless.Tulka({.args = {"NEW.FNT"}, .keys = "", .env = {}, .cwd = {}, .stdin_data = {}}));
  const testing_support::Sandbox folder;
  PtyRun run(Tulka(folder, {"NEW.FNT"}));
  const std::vector<int> skipped = {15};  // row 16 holds the time of the entry save
  const DumpComparison comparison(run.screen(), expected, skipped);
  // The frame is larger than the terminal's buffer: it is there when all of it is.
  EXPECT_TRUE(run.WaitFor([&] { return comparison.Shows(); })) << run.output();
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(200), 0u);
  comparison.Expect();
  EXPECT_EQ(run.screen().bells, 1) << "the table's code 7 rings once";
  EXPECT_FALSE(run.screen().cursor_visible);
  run.Send("\x03");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
}

// A comment is shown through the console: ESC and the other codes are
// glyphs, only 7, 8, 10 and 13 act as the console's controls. Whatever the
// comment holds, the terminal's state does not change.
TEST(TerminalProgramsTest, ACommentFullOfEscapeSequencesChangesNothingInTheTerminal) {
  std::string font = testing_support::ReadFile(testing_support::SourceDir() / "data" / "tulka.dat");
  ASSERT_EQ(font.size(), 4854u);
  const std::vector<std::string> lines = {
      "\x1b]0;owned\x07\x1b[2J\x1b[?1049l\x1b[?25h",  // title, clear, leave the screen, cursor
      "\x1b[31mred\x1b[0m \x1b"
      "c \x1b[6n \x1b[?1000h \x1bP+q\x1b\\",  // colour, reset, report, mouse, DCS
      std::string("\x9b"
                  "2J \x9d"
                  "0;x\x9c \x1b(0qqq\x1b(B \x0e\x0f \x7f",
                  24),
      std::string("\x01\x02\x03\x04\x05\x06\x09\x0b\x0c\x0e\x1a\x1b\x1c\x1f\x00\xff", 16),
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = 4854 - 710 + i * 71;
    font[at] = static_cast<char>(lines[i].size());
    font.replace(at + 1, lines[i].size(), lines[i]);
  }
  const testing_support::Sandbox headless;
  headless.Write("C.FNT", font);
  const testing_support::RunResult result = headless.Tulka(
      {.args = {"C.FNT", "/S", "/N"}, .keys = "<Esc>", .env = {}, .cwd = {}, .stdin_data = {}});
  const DumpedScreen expected = ReadDump(result);

  const testing_support::Sandbox folder;
  folder.Write("C.FNT", font);
  PtyRun run(Tulka(folder, {"C.FNT", "/S", "/N"}));
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(24, "Choose symbol"); }));
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(16, "update the font file"); })) << run.output();
  const std::vector<int> skipped;
  const DumpComparison comparison(run.screen(), expected, skipped);
  EXPECT_TRUE(run.WaitFor([&] { return comparison.Shows(); })) << "the rest of the frame";
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(200), 0u);
  comparison.Expect();
  EXPECT_TRUE(run.screen().alternate_screen);
  EXPECT_FALSE(run.screen().title_set);
  EXPECT_EQ(run.screen().bells, Bells(result)) << "only the console's own bells ring";
  run.Send("\x1b");  // the file is not updated
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  ExpectTerminalGivenBack(run, ending);
  EXPECT_TRUE(run.screen().RowHas(1, "Thank You for using")) << "the farewell stays in the scrollback";
}

TEST(TerminalProgramsTest, LineModeOnATerminalWritesColouredLinesAndTheDefaultColoursAfter) {
  Launch launch;
  launch.command = {testing_support::DornavexPath().string()};
  PtyRun run(launch);
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  EXPECT_TRUE(ending.modes_restored);
  EXPECT_FALSE(run.screen().alternate_screen);
  EXPECT_EQ(run.output().find("\x1b[?1049h"), std::string::npos) << "line mode never takes the screen";
  bool found = false;
  for (int row = 0; row < 25; ++row) found = found || run.screen().RowHas(row, "First and second parameters");
  EXPECT_TRUE(found) << run.output();
  EXPECT_TRUE(run.screen().PenIsDefault());
}

// TERM=dumb (an editor's shell buffer): one line says how to see the screen,
// and the run goes on as the plain back-end, its keys from the terminal's
// lines.
TEST(TerminalProgramsTest, ADumbTerminalIsToldHowToSeeTheScreen) {
  const testing_support::Sandbox folder;
  Launch launch = Tulka(folder, {"NEW.FNT", "/S", "/N"});
  launch.env = {{"TERM", "dumb"}, {"TULKA_DISPLAY", ""}};
  PtyRun run(launch);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("TERM is dumb") != std::string::npos; }))
      << run.output();
  EXPECT_NE(run.output().find("TULKA_DISPLAY=window"), std::string::npos);
  EXPECT_EQ(run.output().find("\x1b["), std::string::npos) << "no sequences for a dumb terminal";
  run.Send("\x1b\x1b\n");  // leave the table, do not update the file
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0) << run.output();
  EXPECT_TRUE(ending.modes_restored);
}

// A standard input set not to block, with nothing in it yet, is waited on.
TEST(TerminalProgramsTest, ANonBlockingEmptyStandardInputIsWaitedOn) {
  const testing_support::Sandbox folder;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(keys[0], STDIN_FILENO);
    close(keys[0]);
    close(keys[1]);
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (chdir(folder.Dir().c_str()) != 0) _exit(126);
    setenv("TULKA_DISPLAY", "plain", 1);
    setenv("TULKA_STATE_DIR", folder.StateDir().c_str(), 1);
    const std::string tulka = testing_support::TulkaPath().string();
    execl(tulka.c_str(), tulka.c_str(), "NEW.FNT", "/S", "/N", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(keys[1], "\x1b\x1b", 2), 2);
  close(keys[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the keys that came later were read";
}

}  // namespace
}  // namespace platform
