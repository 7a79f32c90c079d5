// The terminal back-end's output in the Linux console's own terms: colours in
// the form the kernel's SGR handling reads (90-97 turn bold on, and 30-37
// leave it on), and cells written as their font positions.

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/ansi_colours.h"
#include "platform/terminal/terminal_output.h"
#include "tests/support/vterm_emulator.h"

namespace platform {
namespace {

using testing_support::Emulator;

// The parameters of every SGR sequence in the bytes.
std::vector<int> SgrParameters(const std::string& out) {
  std::vector<int> params;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    const size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    const std::string list = out.substr(at + 2, end - at - 2);
    size_t from = 0;
    while (from <= list.size()) {
      const size_t semicolon = std::min(list.find(';', from), list.size());
      params.push_back(semicolon == from ? 0 : std::stoi(list.substr(from, semicolon - from)));
      from = semicolon + 1;
    }
  }
  return params;
}

// COLORTERM as a terminal emulator or an ssh session may have passed it on.
class LinuxConsoleOutputTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    vga_.cursor_start = 0x20;
    screen_.Resize(kScreenColumns, kScreenRows);
  }

  std::string Frame() {
    const std::string out = screen_.Frame(vga_);
    emulator_.Feed(out);
    return out;
  }

  // What the console shows: the colour set last by 30-37 with bold making it
  // bright, as the kernel draws it (the emulator keeps bold apart as well).
  void ExpectColoursShown() {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const uint8_t attribute = vga_.At(column, row).attribute;
        const VTermScreenCell cell = emulator_.At(column, row);
        const int fore = attribute & 0x0F;
        const int back = (attribute >> 4) & 0x07;
        const std::string where = std::to_string(column) + "," + std::to_string(row);
        ASSERT_EQ(cell.attrs.bold != 0, fore >= 8) << where;
        ASSERT_EQ(cell.attrs.blink != 0, (attribute & 0x80) != 0) << where;
        if (fore == 7 && back == 0) continue;
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg)) << where;
        ASSERT_EQ(cell.fg.indexed.idx, AnsiColourOf(fore)) << where;
        ASSERT_EQ(cell.bg.indexed.idx, AnsiColourOf(back)) << where;
      }
    }
  }

  Vga vga_;
  TerminalScreen screen_{CapabilitiesFor("linux", GetParam())};
  Emulator emulator_{kScreenColumns, kScreenRows};
};

TEST_P(LinuxConsoleOutputTest, ADarkColourAfterABrightOneIsNotLeftBright) {
  // White on blue, then magenta on blue; bright white, then black on grey.
  vga_.At(0, 0) = {'A', 0x1F};
  vga_.At(1, 0) = {'B', 0x15};
  vga_.At(0, 1) = {'C', 0x0F};
  vga_.At(1, 1) = {'D', 0x70};
  const std::string out = Frame();
  ExpectColoursShown();
  for (int param : SgrParameters(out)) EXPECT_FALSE(param >= 90 && param <= 97) << out;
}

TEST_P(LinuxConsoleOutputTest, FrameAfterFrameEveryColourShowsAsTheConsoleReadsIt) {
  std::mt19937 random(15);
  auto number = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  for (size_t i = 0; i < vga_.cells.size(); ++i) vga_.cells[i] = {'x', static_cast<uint8_t>(i)};
  std::string all = Frame();
  ExpectColoursShown();
  for (int frame = 0; frame < 60 && !HasFatalFailure(); ++frame) {
    for (int edits = number(40); edits > 0; --edits) {
      vga_.At(number(kScreenColumns), number(kScreenRows)) = {'y', static_cast<uint8_t>(number(256))};
    }
    all += Frame();
    ExpectColoursShown();
  }
  for (int param : SgrParameters(all)) ASSERT_FALSE(param >= 90 && param <= 97);
}

INSTANTIATE_TEST_SUITE_P(Colorterm, LinuxConsoleOutputTest, testing::Values("", "truecolor"));

TEST(LinuxConsoleDirectOutputTest, EveryByteIsWrittenAsItsFontPosition) {
  TerminalCapabilities capabilities = CapabilitiesFor("linux", "");
  capabilities.direct_to_font = true;
  TerminalScreen screen(capabilities);
  screen.Resize(kScreenColumns, kScreenRows);
  Vga vga;
  vga.cursor_start = 0x20;
  for (size_t i = 0; i < vga.cells.size(); ++i) vga.cells[i] = {static_cast<uint8_t>(i), 0x1E};
  Emulator emulator(kScreenColumns, kScreenRows);
  emulator.Feed(screen.Frame(vga));
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      ASSERT_EQ(emulator.Glyph(column, row), U'\uF000' + vga.At(column, row).character)
          << column << "," << row;
    }
  }
}

}  // namespace
}  // namespace platform
