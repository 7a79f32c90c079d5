#include "tests/support/terminal_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/display/display.h"
#include "platform/dos/program.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"

namespace testing_support {

namespace {

using platform::Delay;
using platform::KeyPress;
using platform::kScreenColumns;
using platform::kScreenRows;
using platform::PresentScreen;
using platform::ReadKeyboard;
using platform::RunError;
using platform::TheVga;

constexpr uint8_t kTableAttribute = 0x1E;

void ShowLine(int row, const std::string& text) {
  adapter::GoToXY(1, row + 1);
  adapter::WriteText(text);
  for (int column = static_cast<int>(text.size()); column < 40; ++column) adapter::WriteChar(' ');
}

void ProbeMain() {
  adapter::ConsoleStart();
  adapter::TextMode3();
  adapter::TextColor(15);
  adapter::TextBackground(1);
  adapter::ClrScr();
  adapter::HideCursor();
  adapter::WriteText("Probe ready");
  // Every code as a cell, the controls included, straight into video memory.
  for (int code = 0; code < 256; ++code) {
    TheVga().At(kTableColumn + code % 64, kTableRow + code / 64) = {static_cast<uint8_t>(code),
                                                                    kTableAttribute};
  }
  int keys = 0;
  std::string previous;
  while (true) {
    PresentScreen();
    const KeyPress key = ReadKeyboard();
    char text[40];
    std::snprintf(text, sizeof text, "key %d: %02X %02X", ++keys, key.ascii, key.scan);
    ShowLine(7, previous);
    ShowLine(8, text);
    previous = text;
    switch (key.ascii) {
      case 'q': return;
      case 'e': RunError(201, "the probe's own error");
      case 'o':
        adapter::SetCursorShape(1, 7);
        adapter::GoToXY(5, 12);
        break;
      case 'u':
        adapter::SetCursorShape(7, 8);
        adapter::GoToXY(6, 12);
        break;
      case 'g': adapter::WriteChar(7); break;
      case 'w': {
        // Stops reading for a while, then ends: what is typed meanwhile
        // stays unread in the terminal.
        ShowLine(9, "waiting");
        PresentScreen();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return;
      }
      case 'b': {
        ShowLine(9, "busy");
        PresentScreen();
        volatile bool forever = true;
        while (forever) {
        }
        return;
      }
      case 's': std::raise(SIGSEGV); return;
      case 'f':
        // Draws without end: a terminal that stops reading blocks the writes.
        for (uint8_t frame = 0;; ++frame) {
          for (int row = 0; row < kScreenRows; ++row) {
            for (int column = 0; column < kScreenColumns; ++column) {
              TheVga().At(column, row) = {static_cast<uint8_t>(frame + column),
                                          static_cast<uint8_t>(frame + row)};
            }
          }
          PresentScreen();
          Delay(1);
        }
      default: break;
    }
  }
}

}  // namespace

Launch Probe() {
  Launch launch;
  launch.main = ProbeMain;
  return launch;
}

bool ProbeReady(const Emulator& screen, int column, int row) {
  return screen.Text(column, row, 11) == "Probe ready";
}

std::string KeyLine(int count, uint8_t ascii, uint8_t scan) {
  char text[40];
  std::snprintf(text, sizeof text, "key %d: %02X %02X", count, ascii, scan);
  return text;
}

void ExpectTerminalGivenBack(PtyRun& run, const Ending& ending) {
  EXPECT_TRUE(ending.modes_restored);
  EXPECT_EQ(ending.input_left, 0);
  EXPECT_FALSE(run.screen().alternate_screen);
  EXPECT_TRUE(run.screen().cursor_visible);
  EXPECT_TRUE(run.screen().PenIsDefault());
  EXPECT_EQ(run.terminal().KeyOutput(VTERM_KEY_UP), "\x1b[A") << "the cursor keys are back in normal mode";
}

}  // namespace testing_support
