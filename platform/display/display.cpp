#include "platform/display/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codepage/cp866.h"
#include "platform/display/display_backend.h"
#include "platform/display/line_text.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/program.h"
#include "platform/dos/signals.h"
#include "platform/dos/sleep.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"

namespace platform {
namespace {

DisplayKind requested = DisplayKind::kAuto;
std::unique_ptr<DisplayBackend> backend;
BackendFactory terminal_factory = nullptr;
BackendFactory window_factory = nullptr;
ConsoleAction console_start = nullptr;
ConsoleAction console_end = nullptr;
LineTextFactory line_text_factory = nullptr;
bool line_mode = true;
int pending_row = -1;  // the row line mode is writing, -1 when none
int pending_last_column = -1;
bool pending_wraps = false;  // the pending row's last cell is written: the console wraps it
// Standard output is not a terminal: a row the console wraps goes on as the
// same line, so a script reads a long message whole.
bool wraps_join = false;
bool line_open = false;  // a wrapped row went out without its line's end
// A break cut a write to standard output short: its reader is not taking the
// lines, and the run is about to end. What is still written goes only as far
// as it is taken without waiting.
bool output_cut = false;
bool stdout_colours = false;
// On a terminal, lines are in its locale's character set; elsewhere UTF-8.
std::unique_ptr<LineText> stdout_text;

// Cells 0..last_column of a row as one line (or the start of one, when the
// line goes on), coloured and in the locale's character set when standard
// output is a terminal, else UTF-8.
std::string RowAsLine(const Vga& vga, int row, int last_column, bool line_ends = true) {
  std::string line;
  int attribute = -1;
  for (int column = 0; column <= last_column; ++column) {
    const Cell& cell = vga.At(column, row);
    if (stdout_colours && cell.attribute != attribute) {
      attribute = cell.attribute;
      stdout_text->AppendColours(line, cell.attribute);
    }
    if (stdout_text) {
      stdout_text->AppendGlyph(line, cell.character);
    } else {
      AppendUtf8(line, Cp866ToUnicode(cell.character));
    }
  }
  if (stdout_colours && attribute >= 0) stdout_text->AppendColoursReset(line);
  if (line_ends) line += '\n';
  return line;
}

// Lines to standard output. A reader that stops taking them blocks the write
// until a break, which ends it; the rest is dropped and the run ends at its
// next look at the break.
void WriteLines(std::string_view text) {
  if (output_cut) {
    WriteWithoutWaiting(STDOUT_FILENO, text);
  } else if (WriteUnlessBreak(STDOUT_FILENO, text) == WriteEnd::kBroken) {
    output_cut = true;
  }
}

void EmitPendingRow() {
  if (pending_row < 0) return;
  line_open = wraps_join && pending_wraps;
  WriteLines(RowAsLine(TheVga(), pending_row, pending_last_column, !line_open));
  pending_row = -1;
  pending_last_column = -1;
  pending_wraps = false;
}

// The pending row, and the end of a line a wrap left open.
void EndLines() {
  EmitPendingRow();
  if (line_open) WriteLines("\n");
  line_open = false;
}

// A break that cut a line short ends the run here, where the run would
// otherwise go on writing lines nobody takes.
void EndRunAfterCut() {
  if (output_cut) CheckBreak();
}

// The last column of a row that is not a blank on black.
int LastShownColumn(const Vga& vga, int row) {
  for (int column = kScreenColumns - 1; column >= 0; --column) {
    const Cell& cell = vga.At(column, row);
    if (cell.character != ' ' || (cell.attribute & 0x70) != 0) return column;
  }
  return -1;
}

// After a full-screen run, the rows down to the cursor stay in the terminal's
// scrollback as lines.
void WriteRowsLeft(const Vga& vga) {
  std::string text;
  for (int row = 0; row < vga.cursor_row; ++row) text += RowAsLine(vga, row, LastShownColumn(vga, row));
  if (vga.cursor_column > 0) {
    const int last = std::min<int>(LastShownColumn(vga, vga.cursor_row), vga.cursor_column - 1);
    text += RowAsLine(vga, vga.cursor_row, last);
  }
  WriteLines(text);
}

DisplayKind ParseDisplayKind(const std::string& value) {
  if (value == "window") return DisplayKind::kWindow;
  if (value == "terminal") return DisplayKind::kTerminal;
  if (value == "plain") return DisplayKind::kPlain;
  if (value == "headless") return DisplayKind::kHeadless;
  if (!value.empty() && value != "auto")
    WriteAll(STDERR_FILENO, "TULKA_DISPLAY=" + ShowableUtf8(value) +
                                " is not auto, window, terminal, plain or headless; using auto\n");
  return DisplayKind::kAuto;
}

bool DisplayServerThere() {
  return !GetEnvironment("DISPLAY").empty() || !GetEnvironment("WAYLAND_DISPLAY").empty();
}

std::unique_ptr<DisplayBackend> MakeWindow() {
  if (window_factory != nullptr) return window_factory();
  if (requested == DisplayKind::kWindow)
    WriteAll(STDERR_FILENO, "TULKA_DISPLAY=window: this program has no window\n");
  return nullptr;
}

std::unique_ptr<DisplayBackend> MakeTerminal() {
  return terminal_factory != nullptr ? terminal_factory() : nullptr;
}

std::unique_ptr<DisplayBackend> ChooseBackend() {
  switch (requested) {
    case DisplayKind::kHeadless: return MakeHeadlessBackend();
    case DisplayKind::kPlain: return MakePlainBackend();
    case DisplayKind::kWindow: return MakeWindow();
    case DisplayKind::kTerminal:
      if (auto terminal = MakeTerminal()) return terminal;
      break;
    case DisplayKind::kAuto:
      if (DisplayServerThere()) {
        if (auto window = MakeWindow()) return window;
      }
      if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        if (auto terminal = MakeTerminal()) return terminal;
      }
      break;
  }
  return MakePlainBackend();
}

void EndConsoleIfThere() {
  if (console_end != nullptr) console_end();
}

}  // namespace

DisplayKind RequestedDisplay() { return requested; }

void InstallTerminalBackend(BackendFactory factory) { terminal_factory = factory; }

void InstallWindowBackend(BackendFactory factory) { window_factory = factory; }

void InstallConsole(ConsoleAction start, ConsoleAction end) {
  console_start = start;
  console_end = end;
}

void InstallLineText(LineTextFactory factory) { line_text_factory = factory; }

void StartDisplay() {
  SetKeyWaiter(WaitForKeys);
  requested = ParseDisplayKind(GetEnvironment("TULKA_DISPLAY"));
  if (requested == DisplayKind::kHeadless) UseVirtualClock();
  stdout_text.reset();
  if (requested != DisplayKind::kHeadless && isatty(STDOUT_FILENO) && line_text_factory != nullptr)
    stdout_text = line_text_factory();
  stdout_colours = stdout_text && GetEnvironment("TERM") != "dumb";
  line_mode = true;
  pending_row = -1;
  pending_last_column = -1;
  pending_wraps = false;
  wraps_join = !isatty(STDOUT_FILENO);
  line_open = false;
  output_cut = false;
  // The headless back-end is there from the start: it owns the key script and
  // the virtual clock, and writes its dump however the run ends.
  backend = requested == DisplayKind::kHeadless ? MakeHeadlessBackend() : nullptr;
  // A run that may show its screen on a Linux console uses it as the adapter.
  if (console_start != nullptr &&
      (requested == DisplayKind::kTerminal || (requested == DisplayKind::kAuto && !DisplayServerThere())))
    console_start();
}

void RequireFullScreen() {
  if (!line_mode) return;
  EndLines();
  line_mode = false;
  if (!backend) backend = ChooseBackend();
  if (!backend) {
    // A window asked for by name and none opens: the back-end said why.
    line_mode = true;
    Halt(1);
  }
  backend->Begin(TheVga());
}

void LineModeRowWritten(int row, int last_column) {
  if (!line_mode) return;
  if (pending_row != row) {
    EmitPendingRow();
    pending_row = row;
  }
  pending_last_column = std::max(pending_last_column, last_column);
  // In line mode the console's window is the whole screen.
  if (last_column == kScreenColumns - 1) pending_wraps = true;
  EndRunAfterCut();
}

void LineModeRowFinished(int row) {
  if (!line_mode) return;
  if (pending_row != row) {
    EmitPendingRow();
    pending_row = row;
  }
  EmitPendingRow();
  EndRunAfterCut();
}

void PresentScreen() {
  if (!line_mode) backend->Present(TheVga());
}

void WaitForKeys() {
  RequireFullScreen();
  CheckBreak();
  backend->WaitForKeys(TheVga());
  CheckBreak();
}

void Delay(int milliseconds) {
  CheckBreak();
  if (milliseconds <= 0) return;
  if (backend) {
    backend->Delay(TheVga(), milliseconds);
  } else {
    SleepMilliseconds(milliseconds);
  }
  CheckBreak();
}

void EndDisplay() {
  EndLines();
  if (!backend) {
    EndConsoleIfThere();
    return;
  }
  backend->End(TheVga());
  // The rows left are written in the font the console keeps.
  EndConsoleIfThere();
  if (!line_mode) WriteRowsLeft(TheVga());
  backend.reset();
}

}  // namespace platform
