// The terminal back-end as a user meets it: the probe (tests/support/
// terminal_probe.h) on a pseudo-terminal whose other side is a real terminal
// emulator: the screen in its colours and glyphs, the keys as DOS keys, the
// cursor, the bell, suspension, the terminal's size, character set and
// keyboard protocol, and a terminal that stops reading.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "tests/support/pty_run.h"
#include "tests/support/terminal_probe.h"

namespace platform {
namespace {

using testing_support::Ending;
using testing_support::ExpectTerminalGivenBack;
using testing_support::KeyLine;
using testing_support::kTableColumn;
using testing_support::kTableRow;
using testing_support::Launch;
using testing_support::Probe;
using testing_support::ProbeReady;
using testing_support::PtyRun;

TEST(TerminalBackendTest, ShowsTheScreenInItsColoursAndGlyphs) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()) && run.screen().alternate_screen; }));
  // The first frame is larger than the terminal's buffer and arrives in
  // pieces: the answer to a key comes after all of it.
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 'x', 0)); }));
  const VTermScreenCell banner = run.screen().At(0, 0);
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&banner.fg) && VTERM_COLOR_IS_INDEXED(&banner.bg));
  EXPECT_EQ(banner.fg.indexed.idx, 15);  // bright white
  EXPECT_EQ(banner.bg.indexed.idx, 4);   // ANSI blue is VGA 1
  for (int code = 0; code < 256; ++code) {
    const int column = kTableColumn + code % 64;
    const int row = kTableRow + code / 64;
    EXPECT_EQ(run.screen().Glyph(column, row), Cp866ToUnicode(static_cast<uint8_t>(code))) << "code " << code;
    EXPECT_EQ(run.screen().At(column, row).fg.indexed.idx, 11) << "code " << code;  // yellow
  }
  // No cell reached the terminal as a control: nothing rang, no title, the
  // cursor where the probe hid it, the rest of the screen intact.
  EXPECT_EQ(run.screen().bells, 0);
  EXPECT_FALSE(run.screen().title_set);
  EXPECT_FALSE(run.screen().cursor_visible);
  EXPECT_EQ(run.screen().Text(0, 24, 80), std::string(80, ' '));
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(300), 0u) << "a waiting program sends nothing";
  run.Send("q");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  ExpectTerminalGivenBack(run, ending);
  // The rows the run left are lines in the normal screen.
  EXPECT_TRUE(ProbeReady(run.screen()));
}

struct KeyThroughTerminal {
  std::string bytes;
  uint8_t ascii;
  uint8_t scan;
};

TEST(TerminalBackendTest, KeysArriveAsDosKeys) {
  const std::vector<KeyThroughTerminal> keys = {
      {"\x1b[A", 0, key::kUp},
      {"\x1bOP", 0, key::kF1},
      {"\x1b[6~", 0, key::kPgDn},
      {"\x7f", 8, 0x0E},
      {"\x08", 127, 0x0E},
      {"\r", 13, 0x1C},
      {"\t", 9, 0x0F},
      {"\x1b"
       "8",
       0, key::kAlt8},
      {"ж", 0xA6, 0},
      {"\x1bOu", '5', 0},
      {"\x1b[1;5B", 0, key::kDown},
      {"\x1b", 27, 0x01},
  };
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  int count = 0;
  for (const KeyThroughTerminal& key : keys) {
    run.Send(key.bytes);
    const std::string expected = KeyLine(++count, key.ascii, key.scan);
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, expected); }))
        << "sent " << testing::PrintToString(key.bytes) << ", screen shows " << run.screen().Text(0, 8, 40);
  }
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

TEST(TerminalBackendTest, TheCursorTakesItsShape) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("o");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().cursor_visible; }));
  EXPECT_EQ(run.screen().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(run.screen().Cursor().col, 4);
  EXPECT_EQ(run.screen().Cursor().row, 11);
  run.Send("u");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  EXPECT_EQ(run.screen().Cursor().col, 5);
  run.Send("q");
  ExpectTerminalGivenBack(run, run.Finish());
}

TEST(TerminalBackendTest, TheBellRingsInTheTerminal) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("g");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().bells == 1; }));
  run.Send("q");
  run.Finish();
}

// A terminal that stops reading (held with Ctrl+S, hung) blocks the program
// in a write, where it cannot look at a break: one SIGTERM ends the run as a
// break, and the terminal is still given back.
TEST(TerminalBackendTest, ASigtermWhileAWriteBlocksEndsTheRunAtOnce) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("f");
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return run.ProgramBlockedInWrite(); }))
      << "nothing read: the writes fill the terminal";
  run.Signal(SIGTERM);
  // A run the signal did not free stays blocked for good: the wait's bound
  // only has to outlast a loaded machine.
  const bool gone = PtyRun::WaitUnread([&] { return run.ProgramGone(); });
  EXPECT_TRUE(gone) << "one SIGTERM ends a run blocked in a write";
  if (!gone) run.Signal(SIGKILL);
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
}

// Whether the bytes end inside a UTF-8 character.
bool EndsInsideACharacter(const std::string& bytes) {
  for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return back < length;
  }
  return false;
}

// The frame a break cut short is dropped wherever the terminal had read to,
// also inside a character: what the run writes after it still shows as
// written, with no stray glyph of the cut character.
TEST(TerminalBackendTest, AFrameCutInsideACharacterLeavesNoTraceInTheRowsLeft) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  const size_t before = run.output().size();
  run.Send("f");
  ASSERT_TRUE(run.WaitFor(
      [&] { return run.output().size() > before + 1000 && EndsInsideACharacter(run.output()); }, 5000, 1));
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return run.ProgramBlockedInWrite(); }));
  run.Signal(SIGTERM);
  // Nothing more is read until the run has dropped the frame and given the
  // modes back: the terminal has the cut character as it was read.
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return (run.Modes().c_lflag & ICANON) != 0; }));
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
  // The rows left are the last frame the run drew: cells of the probe's
  // drawing, no replacement glyph among them.
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(run.screen().Text(0, row, 80).find("\xEF\xBF\xBD"), std::string::npos)
        << "row " << row << ": " << run.screen().Text(0, row, 80);
  }
}

// Esc and then a key, at typing gaps below and above the Esc timeout: the
// Esc is never lost, whether the two arrive in one read or two.
TEST(TerminalBackendTest, EscThenAKeyIsEscAndTheKeyAtAnyGap) {
  const std::vector<KeyThroughTerminal> keys = {
      {"\r", 13, 0x1C},          {"*", '*', 0},     {"x", 'x', 0},
      {"\x1b[B", 0, key::kDown}, {"\x7f", 8, 0x0E}, {"ж", 0xA6, 0},
  };
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  int count = 0;
  for (int gap : {0, 10, 150, 300}) {
    for (const KeyThroughTerminal& key : keys) {
      if (gap == 0) {
        run.Send("\x1b" + key.bytes);
      } else {
        run.Send("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        run.Send(key.bytes);
      }
      count += 2;
      const std::string esc = KeyLine(count - 1, 27, 0x01);
      const std::string expected = KeyLine(count, key.ascii, key.scan);
      EXPECT_TRUE(run.WaitFor([&] {
        return run.screen().RowHas(8, expected) && run.screen().RowHas(7, esc);
      })) << "gap "
          << gap << " ms, sent " << testing::PrintToString(key.bytes) << ", screen shows "
          << run.screen().Text(0, 7, 40) << " / " << run.screen().Text(0, 8, 40);
      if (!run.screen().RowHas(8, expected)) return;
    }
  }
  run.Send(
      "\x1b"
      "8");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(count + 1, 0, key::kAlt8)); }))
      << "ESC 8 is Alt+8";
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

// Which of DEL and ^H Backspace sends is the terminal's setting (its erase
// character); the other is Ctrl+Backspace.
TEST(TerminalBackendTest, TheTerminalsEraseCharacterIsBackspace) {
  for (const cc_t erase : {cc_t{0x7F}, cc_t{0x08}}) {
    Launch launch = Probe();
    launch.erase = erase;
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
    run.Send(std::string(1, static_cast<char>(erase)));
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 8, 0x0E)); }))
        << "erase " << int{erase};
    run.Send(erase == 0x7F ? "\x08" : "\x7f");
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(2, 127, 0x0E)); }))
        << "erase " << int{erase};
    run.Send("q");
    ExpectTerminalGivenBack(run, run.Finish());
  }
}

// Inside GNU screen a COLORTERM of the outer terminal is not trusted: screen
// is known by its session variable or by its answer to the device query.
TEST(TerminalBackendTest, InsideGnuScreenColoursAreTheSixteen) {
  struct Case {
    const char* name;
    std::string sty;
    bool answers_as_screen;
    bool indexed;
  };
  for (const Case& c :
       {Case{"a terminal of 24-bit colour", "", false, false}, Case{"STY set", "77.pts-1.host", false, true},
        Case{"screen's answer", "", true, true}}) {
    Launch launch = Probe();
    launch.env = {{"COLORTERM", "truecolor"}, {"STY", c.sty}};
    launch.screen = c.answers_as_screen;
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); })) << c.name;
    run.Send("x");  // the run has read the answers when it takes a key
    ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 'x', 0)); })) << c.name;
    const VTermScreenCell banner = run.screen().At(0, 0);
    EXPECT_EQ(VTERM_COLOR_IS_INDEXED(&banner.fg) && VTERM_COLOR_IS_INDEXED(&banner.bg), c.indexed) << c.name;
    EXPECT_EQ(VTERM_COLOR_IS_RGB(&banner.fg), !c.indexed) << c.name;
    run.Send("q");
    run.Finish();
  }
}

// A terminal in another character set gets its own bytes, and its typed
// letters are read in it: KOI8-R (named by a locale this machine need not
// have), and ASCII in the C locale.
TEST(TerminalBackendTest, TheScreenAndTheKeysFollowTheLocalesCharacterSet) {
  struct Case {
    const char* lang;
    std::string table_row;  // codes 128-191, row 4 of the probe's table, as sent
    std::string typed;
    uint8_t key;
  };
  const std::string koi8_upper =
      "\xe1\xe2\xf7\xe7\xe4\xe5\xf6\xfa\xe9\xea\xeb\xec\xed\xee\xef\xf0"
      "\xf2\xf3\xf4\xf5\xe6\xe8\xe3\xfe\xfb\xfd\xff\xf9\xf8\xfc\xe0\xf1";
  for (const Case& c : {Case{"ru_RU.KOI8-R", koi8_upper, "\xd6", 0xA6},
                        Case{"C", "ABVGDEZZIJKLMNOPRSTUFHCCSS'Y'EUA", "", 0}}) {
    Launch launch = Probe();
    launch.env = {{"LANG", c.lang}};
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return run.output().find("Probe ready") != std::string::npos; })) << c.lang;
    run.BytesWithin(200);
    EXPECT_NE(run.output().find(c.table_row), std::string::npos) << c.lang << ": the Cyrillic capitals";
    if (std::string(c.lang) == "C") {
      EXPECT_TRUE(std::none_of(run.output().begin(), run.output().end(), [](char b) {
        return (b & 0x80) != 0;
      })) << "nothing but ASCII";
    }
    if (!c.typed.empty()) {
      run.Send(c.typed);
      EXPECT_TRUE(run.WaitFor([&] { return run.output().find(KeyLine(1, c.key, 0)) != std::string::npos; }))
          << c.lang;
    }
    run.Send("q");
    EXPECT_EQ(run.Finish().exit_code, 0);
  }
}

TEST(TerminalBackendTest, InputLeftUnreadAtTheEndDoesNotReachTheShell) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("w");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(9, "waiting"); }));
  run.Send("ls -l\r");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  EXPECT_EQ(ending.input_left, 0);
}

TEST(TerminalBackendTest, ASmallTerminalGetsAMessageUntilItGrows) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Resize(70, 20);
  ASSERT_TRUE(run.WaitFor([&] {
    for (int row = 0; row < 20; ++row) {
      if (run.screen().RowHas(row, "80 x 25", 70)) return true;
    }
    return false;
  }));
  run.Send("x");  // not taken while the screen cannot be seen
  run.BytesWithin(300);
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen(), 10, 2); }))
      << "centred in the larger terminal";
  EXPECT_EQ(run.screen().Glyph(10 + kTableColumn + 1, 2 + kTableRow), Cp866ToUnicode(1));
  run.Send("\x1b[B");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(2 + 8, KeyLine(1, 0, key::kDown)); }));
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

// Ctrl+Z, as in any program under a shell with job control, and SIGTSTP
// from outside both suspend the run.
TEST(TerminalBackendTest, SuspendGivesTheTerminalBackAndResumeRedraws) {
  for (const bool by_key : {false, true}) {
    PtyRun run(Probe());
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
    if (by_key) {
      run.Send("\x1a");
    } else {
      run.Signal(SIGTSTP);
    }
    // The screen is given back first, then the modes.
    ASSERT_TRUE(run.WaitFor([&] {
      return !run.screen().alternate_screen && (run.Modes().c_lflag & ICANON) != 0;
    })) << (by_key ? "Ctrl+Z" : "SIGTSTP")
        << ": the shell gets its screen and line editing back";
    EXPECT_TRUE(run.screen().cursor_visible);
    ASSERT_TRUE(run.WaitFor([&] { return run.ProgramStopped(); }))
        << "the run stops after giving the terminal back";
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.WaitFor([&] { return run.screen().alternate_screen && ProbeReady(run.screen()); }));
    EXPECT_TRUE(run.WaitFor([&] { return (run.Modes().c_lflag & ICANON) == 0; }));
    run.Send("\x1b[A");
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 0, key::kUp)); }));
    run.Send("q");
    ExpectTerminalGivenBack(run, run.Finish());
  }
}

TEST(TerminalBackendTest, KittysKeyboardProtocolIsUsedWhereTheTerminalAnswers) {
  Launch launch = Probe();
  launch.kitty = true;
  PtyRun run(launch);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("\x1b[>5u") != std::string::npos; }));
  run.Send("\x1b[27u");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 27, 0x01)); }));
  run.Send("\x1b[99;5u");  // Ctrl+C
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  EXPECT_NE(run.output().find("\x1b[<u"), std::string::npos) << "the protocol is popped at the end";
  ExpectTerminalGivenBack(run, ending);
}

TEST(TerminalBackendTest, WithoutTheProtocolNothingIsPushed) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("q");
  run.Finish();
  EXPECT_EQ(run.output().find("\x1b[>5u"), std::string::npos);
  EXPECT_EQ(run.output().find("\x1b[<u"), std::string::npos);
}

}  // namespace
}  // namespace platform
