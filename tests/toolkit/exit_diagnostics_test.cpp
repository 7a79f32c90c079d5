#include "toolkit/exit_diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "adapter/text_console.h"
#include "platform/dos/program.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"
#include "tests/support/machine.h"

namespace toolkit {
namespace {

using testing_support::AttributeAt;
using testing_support::RunAsProgram;
using testing_support::ScreenRowText;

// How the program of one case ends: normally for code 0, else through Halt or
// a run-time error on a file.
struct Ending {
  int code;
  bool quiet;
  bool run_error;
  std::string file;  // UTF-8, as typed
};
Ending ending;

void EndingProgram() {
  ToolkitStart();
  QuietExit = ending.quiet;
  if (ending.run_error) platform::RunError(ending.code, "cannot open", ending.file);
  if (ending.code != 0) platform::Halt(ending.code);
}

constexpr const char* kUnset = nullptr;
const std::string kPrefix = "Quorvantel Software diagnose: ";

// The screen rows of the long report for the number, from the first row on.
std::vector<std::string> LongReport(const std::string& number) {
  return {"",
          kPrefix + "Abnormal termination... ",
          "Contact Quorvantel Software for help.",
          "",
          "Call Saint-Lunel, +7 (812) 555-0142,call & tell: \"Is this Quorvantel?",
          "An error occured in program. An error number is " + number + ". I need assistance.\"",
          "We will help You immediately after receiving your call !!!",
          ""};
}

// A screen row of text: the text and blanks up to 80 characters.
std::string Row(const std::string& utf8) {
  size_t characters = 0;
  for (const char byte : utf8) characters += (static_cast<uint8_t>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return utf8 + std::string(80 - characters, ' ');
}

std::vector<std::string> Plus(std::vector<std::string> rows, const std::string& row) {
  rows.push_back(row);
  return rows;
}

struct ReportCase {
  Ending end;
  const char* debug;              // DEBUG, or kUnset
  std::vector<std::string> rows;  // from row 1, the cursor on the next; the rows after stay blank
  uint8_t after_prefix;           // attribute of the cell after the prefix, (31, 2)
  uint8_t attribute, border;      // left at the end
  int status;                     // of the process
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << "code " << c.end.code << (c.end.quiet ? " quiet" : "") << (c.end.run_error ? " run-time error" : "")
       << " DEBUG=" << (c.debug == kUnset ? "(unset)" : "\"" + std::string(c.debug) + "\"");
}

class ExitDiagnosticsTest : public ::testing::TestWithParam<ReportCase> {
 protected:
  void TearDown() override { unsetenv("DEBUG"); }
};

TEST_P(ExitDiagnosticsTest, WritesTheReportInItsColours) {
  const ReportCase& c = GetParam();
  if (c.debug == kUnset) {
    unsetenv("DEBUG");
  } else {
    setenv("DEBUG", c.debug, 1);
  }
  ending = c.end;
  EXPECT_EQ(RunAsProgram({}, EndingProgram), c.status);

  for (int row = 1; row <= platform::kScreenRows; ++row) {
    const std::string expected =
        row <= static_cast<int>(c.rows.size()) ? c.rows[static_cast<size_t>(row - 1)] : "";
    EXPECT_EQ(ScreenRowText(row), Row(expected)) << "row " << row;
  }
  // The report starts at (1, 1) and ends on the row after its last one.
  EXPECT_EQ(adapter::WhereX(), 1);
  EXPECT_EQ(adapter::WhereY(), static_cast<int>(c.rows.size()) + 1);
  EXPECT_EQ(AttributeAt(1, 2), c.end.quiet || c.end.code == 0 ? 0x07 : 0x0F);
  EXPECT_EQ(AttributeAt(31, 2), c.after_prefix);
  EXPECT_EQ(adapter::TextAttr(), c.attribute);
  EXPECT_EQ(platform::TheVga().border, c.border);
}

const std::vector<std::string> kTwoLineEnds = {"", ""};

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitDiagnosticsTest,
    ::testing::Values(
        // A normal end: one line end, light grey on black, whatever DEBUG and QuietExit say.
        ReportCase{{0, false, false, ""}, kUnset, {""}, 0x07, 0x07, 0, 0},
        ReportCase{{0, true, false, ""}, "ON", {""}, 0x07, 0x07, 0, 0},
        ReportCase{{0, false, false, ""}, "ON", {""}, 0x07, 0x07, 0, 0},
        // Explicit ends count like run-time errors of their number.
        ReportCase{{2, false, false, ""}, kUnset, {"", kPrefix + "File not found."}, 0xCE, 0xCE, 0, 2},
        ReportCase{{6, false, false, ""}, kUnset, LongReport("6"), 0x4E, 0x4E, 4, 6},
        ReportCase{{101, false, false, ""}, kUnset, LongReport("101"), 0x4E, 0x4E, 4, 101},
        // Quiet: only the colours and two line ends.
        ReportCase{{2, true, false, ""}, kUnset, kTwoLineEnds, 0x07, 0xCE, 0, 2},
        ReportCase{{6, true, false, ""}, "ON", kTwoLineEnds, 0x07, 0xCE, 0, 6},
        ReportCase{{101, true, false, ""}, kUnset, kTwoLineEnds, 0x07, 0xCE, 0, 101},
        // Code 100 has its message only with DEBUG exactly "ON".
        ReportCase{{100, false, false, ""},
                   "ON",
                   {"", kPrefix + "Disk read error. Reading after EOF"},
                   0xCE,
                   0xCE,
                   0,
                   100},
        ReportCase{{100, false, false, ""}, kUnset, LongReport("100"), 0x4E, 0x4E, 4, 100},
        ReportCase{{100, false, false, ""}, "", LongReport("100"), 0x4E, 0x4E, 4, 100},
        ReportCase{{100, false, false, ""}, "on", LongReport("100"), 0x4E, 0x4E, 4, 100},
        ReportCase{{100, false, false, ""}, "ON ", LongReport("100"), 0x4E, 0x4E, 4, 100},
        // DEBUG "ON" silences the codes without a message.
        ReportCase{{5, false, false, ""}, "ON", {"", kPrefix}, 0x07, 0xCE, 0, 5},
        ReportCase{{5, false, false, ""}, kUnset, LongReport("5"), 0x4E, 0x4E, 4, 5},
        // The exit code is 16 bits; the process gets its low eight.
        ReportCase{{300, false, false, ""}, kUnset, LongReport("300"), 0x4E, 0x4E, 4, 44},
        ReportCase{{256, true, false, ""}, kUnset, kTwoLineEnds, 0x07, 0xCE, 0, 0},
        // A run-time error adds its own line, quiet or not.
        ReportCase{{2, true, true, "FONT.FNT"},
                   kUnset,
                   Plus(kTwoLineEnds, "Runtime error 2: cannot open FONT.FNT"),
                   0x07,
                   0xCE,
                   0,
                   2},
        ReportCase{{3, false, true, "A/B.FNT"},
                   kUnset,
                   {"", kPrefix + "Path not found.", "Runtime error 3: cannot open A/B.FNT"},
                   0xCE,
                   0xCE,
                   0,
                   3},
        ReportCase{{101, false, true, "шрифт.fnt"},
                   kUnset,
                   Plus(LongReport("101"), "Runtime error 101: cannot open шрифт.fnt"),
                   0x4E,
                   0x4E,
                   4,
                   101}));

struct MessageCase {
  int code;
  std::string message;
};

// The codes with a message give it with and without DEBUG.
TEST(ExitDiagnosticsMessagesTest, EachKnownCodeHasItsMessage) {
  const MessageCase cases[] = {
      {2, "File not found."},
      {3, "Path not found."},
      {4, "Please,close some files or check up \"FILES=\" in Your CCONFIG.SYS"},
      {150, "Disk is write - protected."},
      {162, "Hardware failure on I/O device. Check your net(if you have) or hardware."},
      {202, "Stack overflow."},
      {255, "Why did You press Escape button ?"},
  };
  for (const MessageCase& c : cases) {
    for (const char* debug : {kUnset, "ON"}) {
      SCOPED_TRACE(testing::Message() << c.code << " DEBUG=" << (debug == kUnset ? "(unset)" : debug));
      if (debug == kUnset) {
        unsetenv("DEBUG");
      } else {
        setenv("DEBUG", debug, 1);
      }
      ending = {c.code, false, false, ""};
      EXPECT_EQ(RunAsProgram({}, EndingProgram), c.code);
      // A message longer than the row wraps onto the next one.
      const std::string text = kPrefix + c.message;
      const std::string shown = ScreenRowText(2) + ScreenRowText(3);
      EXPECT_EQ(shown, text + std::string(160 - text.size(), ' '));
      EXPECT_EQ(adapter::WhereY(), text.size() > 80 ? 4 : 3);
      EXPECT_EQ(adapter::TextAttr(), 0xCE);
    }
  }
  unsetenv("DEBUG");
}

void EndWhileATonePlays() {
  ToolkitStart();
  QuietExit = true;
  adapter::Sound(523);
  adapter::Delay(40);
  platform::Halt(2);
}

TEST(ExitDiagnosticsSpeakerTest, NoToneOutlastsTheProgram) {
  const size_t before = platform::SpeakerLog().size();
  EXPECT_EQ(RunAsProgram({}, EndWhileATonePlays), 2);
  ASSERT_EQ(platform::SpeakerLog().size(), before + 1);
  EXPECT_EQ(platform::SpeakerLog().back(), "523 40");
}

// A program that fails while its output is confined to a small box, over a
// row that already holds text.
void FailInsideABox() {
  ToolkitStart();
  QuietExit = true;
  adapter::GoToXY(1, 7);
  adapter::WriteText(std::string(80, '#'));
  adapter::Window(10, 4, 30, 14);
  adapter::WriteText("typed");
  platform::RunError(2, "cannot open", "A.FNT");
}

TEST(ExitDiagnosticsRunErrorLineTest, StandsAloneAcrossTheWholeScreen) {
  EXPECT_EQ(RunAsProgram({}, FailInsideABox), 2);
  // Two line ends inside the box bring the cursor to column 10 of row 6; the
  // line starts the next row of the whole screen and clears what was there.
  const std::string line = "Runtime error 2: cannot open A.FNT";
  EXPECT_EQ(testing_support::ScreenRowText(7), line + std::string(80 - line.size(), ' '));
}

// A program whose memory runs out: the allocation that fails throws out of
// its main, past every frame, as the converter's and the editor's would.
void RunOutOfMemory() {
  ToolkitStart();
  QuietExit = true;
  adapter::WriteText("loading");
  throw std::bad_alloc();
}

TEST(ExitDiagnosticsRunErrorLineTest, MemoryRunningOutIsAHeapOverflow) {
  EXPECT_EQ(RunAsProgram({}, RunOutOfMemory), 203);
  const std::string line = "Runtime error 203: heap overflow";
  EXPECT_EQ(testing_support::ScreenRowText(3), line + std::string(80 - line.size(), ' '));
}

}  // namespace
}  // namespace toolkit
