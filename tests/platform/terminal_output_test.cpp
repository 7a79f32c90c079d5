#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/display/renderer.h"
#include "platform/machine/font_meaning.h"
#include "platform/terminal/ansi_colours.h"
#include "tests/support/vterm_emulator.h"

namespace platform {
namespace {

using testing_support::Emulator;

// The colour a cell of the attribute must show in the emulator: the
// terminal's default pair for light grey on black, else the ANSI colours
// (bright foregrounds 8-15) or the exact VGA palette.
void ExpectColours(const VTermScreenCell& cell, uint8_t attribute, bool true_colour,
                   const std::string& where) {
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  EXPECT_EQ(cell.attrs.blink != 0, (attribute & 0x80) != 0) << where;
  if (fore == 7 && back == 0) {
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << where;
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << where;
    return;
  }
  if (true_colour) {
    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&cell.fg) && VTERM_COLOR_IS_RGB(&cell.bg)) << where;
    const auto rgb = [](const VTermColor& c) {
      return 0xFF000000u | (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
    };
    EXPECT_EQ(rgb(cell.fg), VgaPaletteColour(fore)) << where;
    EXPECT_EQ(rgb(cell.bg), VgaPaletteColour(back)) << where;
  } else {
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg)) << where;
    EXPECT_EQ(cell.fg.indexed.idx, (fore >= 8 ? 8 : 0) + AnsiColourOf(fore)) << where;
    EXPECT_EQ(cell.bg.indexed.idx, AnsiColourOf(back)) << where;
  }
}

// Every byte the renderer writes is text, one of its own sequences, or one
// of the controls it moves the cursor with; nothing that came from a cell
// can be a control: no C0 or C1 code point, no ESC.
void ExpectOnlyOwnControls(const std::string& out) {
  size_t at = 0;
  while (at < out.size()) {
    const auto byte = static_cast<uint8_t>(out[at]);
    if (byte == 0x1B && out.compare(at, 5, "\x1b]12;") == 0) {
      // The cursor's colour: OSC 12 ; #rrggbb ST.
      ASSERT_EQ(out.find("\x1b\\", at), at + 12) << "at " << at;
      at += 14;
    } else if (byte == 0x1B) {
      ASSERT_LT(at + 1, out.size());
      ASSERT_EQ(out[at + 1], '[') << "at " << at;
      size_t end = at + 2;
      while (end < out.size() && std::string_view("0123456789;? ").find(out[end]) != std::string_view::npos)
        ++end;
      ASSERT_LT(end, out.size());
      ASSERT_NE(std::string_view("HABCDmJqhlc").find(out[end]), std::string_view::npos)
          << "sequence " << out.substr(at + 1, end - at);
      at = end + 1;
    } else if (byte < 0x80) {
      ASSERT_TRUE(byte >= 0x20 ? byte != 0x7F
                               : std::string_view("\n\r\b").find(out[at]) != std::string_view::npos)
          << "byte " << int{byte} << " at " << at;
      ++at;
    } else {
      const Utf8Step step = DecodeUtf8(std::string_view(out).substr(at));
      ASSERT_GT(step.bytes, 0) << "broken UTF-8 at " << at;
      ASSERT_FALSE(step.code_point >= 0x80 && step.code_point < 0xA0) << "C1 control at " << at;
      at += static_cast<size_t>(step.bytes);
    }
  }
}

struct Size {
  int columns;
  int rows;
};

// Gives names such as 80x25, which contain only the letters and digits that gtest accepts in a
// parameter's name.
std::string SizeName(const ::testing::TestParamInfo<Size>& size) {
  return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
}

class TerminalOutputTest : public ::testing::TestWithParam<Size> {
 protected:
  // Starts from a hidden cursor (0x20 in cursor_start) and spaces in light grey on black, so each
  // test pays only for what it puts on the screen itself.
  TerminalOutputTest() {
    vga_->cursor_start = 0x20;
    for (Cell& cell : vga_->cells) cell = {' ', 0x07};
    screen_.Resize(columns(), rows());
  }
  int columns() const { return GetParam().columns; }
  int rows() const { return GetParam().rows; }
  // The screen is centred with the margin rounded down. For an 80 x 25 screen, 132 x 43 gives
  // column 26 and row 9, while 81 x 26 gives 0 and 0, leaving the spare column on the right and
  // the spare row below.
  int origin_column() const { return (columns() - kScreenColumns) / 2; }
  int origin_row() const { return (rows() - kScreenRows) / 2; }

  // Every frame must reach the emulator, since the next one holds only the differences from it.
  // Calling screen_.Frame directly in a test of this fixture would leave the two out of step.
  std::string Frame() {
    const std::string out = screen_.Frame(*vga_);
    ExpectOnlyOwnControls(out);
    emulator_.Feed(out);
    return out;
  }

  void ExpectScreenShown() {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = vga_->At(column, row);
        const std::string where = "cell " + std::to_string(column) + "," + std::to_string(row);
        ASSERT_EQ(emulator_.Glyph(origin_column() + column, origin_row() + row),
                  Cp866ToUnicode(cell.character))
            << where;
        ExpectColours(emulator_.At(origin_column() + column, origin_row() + row), cell.attribute,
                      true_colour_, where);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
      }
    }
    EXPECT_EQ(emulator_.cursor_visible, vga_->CursorVisible());
    if (vga_->CursorVisible()) {
      EXPECT_EQ(emulator_.Cursor().col, origin_column() + vga_->cursor_column);
      EXPECT_EQ(emulator_.Cursor().row, origin_row() + vga_->cursor_row);
    }
  }

  std::unique_ptr<Vga> vga_ = std::make_unique<Vga>();
  bool true_colour_ = false;
  TerminalScreen screen_{TerminalCapabilities{}};
  // columns() and rows() read gtest's static parameter, so they can be used in a member
  // initialiser, before the constructor's body has run.
  Emulator emulator_{columns(), rows()};
};

TEST_P(TerminalOutputTest, EveryCodeShowsAsItsGlyphInItsColours) {
  for (size_t i = 0; i < vga_->cells.size(); ++i)
    vga_->cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7 + i / 256)};
  Frame();
  ExpectScreenShown();
  EXPECT_FALSE(emulator_.title_set);
  EXPECT_EQ(emulator_.bells, 0);
}

TEST_P(TerminalOutputTest, NothingChangedSendsNothing) {
  vga_->At(3, 3) = {'A', 0x1E};
  Frame();
  EXPECT_EQ(Frame(), "");
}

TEST_P(TerminalOutputTest, ABlankScreenInDefaultColoursIsOnlyAClear) {
  EXPECT_LE(Frame().size(), 14u);  // hide the cursor, reset the colours, clear
  ExpectScreenShown();
}

TEST_P(TerminalOutputTest, OneChangedCellIsAFewBytes) {
  for (size_t i = 0; i < vga_->cells.size(); ++i) vga_->cells[i] = {'.', 0x1F};
  Frame();
  vga_->At(40, 12) = {0xDB, 0x1E};
  const std::string out = Frame();
  // The limit is tight. A move such as \x1b[13;41H takes 8 bytes, a change of foreground alone
  // such as \x1b[93m takes 5 and the full block takes 3 in UTF-8, 16 together; resending the
  // background or a neighbouring cell would exceed it.
  EXPECT_LE(out.size(), 16u) << out;
  ExpectScreenShown();
}

// Random edits, frame after frame: the emulator always shows the adapter,
// however the renderer chose to move and colour.
TEST_P(TerminalOutputTest, FrameAfterFrameTheTerminalShowsTheAdapter) {
  std::mt19937 random(static_cast<unsigned>(columns() * 100 + rows()));
  auto number = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  for (Cell& cell : vga_->cells)
    cell = {static_cast<uint8_t>(number(256)), static_cast<uint8_t>(number(256))};
  for (int frame = 0; frame < 150; ++frame) {
    const int edits = number(4) == 0 ? 200 : number(12);
    for (int i = 0; i < edits; ++i) {
      const int column = number(8) == 0 ? kScreenColumns - 1 - number(2) : number(kScreenColumns);
      const int row = number(kScreenRows);
      // Mostly a few attributes, so runs in one pen occur as on real screens.
      const uint8_t attribute = number(3) == 0 ? static_cast<uint8_t>(number(256))
                                               : std::array<uint8_t, 3>{0x07, 0x1F, 0x1E}[number(3)];
      vga_->At(column, row) = {static_cast<uint8_t>(number(256)), attribute};
    }
    vga_->cursor_column = static_cast<uint8_t>(number(kScreenColumns));
    vga_->cursor_row = static_cast<uint8_t>(number(kScreenRows));
    vga_->cursor_start = number(3) == 0 ? 0x20 : static_cast<uint8_t>(number(2) == 0 ? 0 : 6);
    vga_->cursor_end = 7;
    Frame();
    ExpectScreenShown();
    if (HasFailure()) FAIL() << "frame " << frame;
  }
}

TEST_P(TerminalOutputTest, ASmallerTerminalShowsAMessageUntilItIsLargeEnough) {
  vga_->At(0, 0) = {'X', 0x4F};
  Frame();
  // The renderer and the emulator must both have the new size before the next frame, or the output
  // would be laid out for one size and shown at another.
  screen_.Resize(60, 20);
  emulator_.Resize(60, 20);
  const std::string message = Frame();
  EXPECT_NE(message.find("80 x 25"), std::string::npos);
  EXPECT_NE(message.find("60 x 20"), std::string::npos);
  EXPECT_FALSE(emulator_.cursor_visible);
  EXPECT_EQ(Frame(), "") << "the message is not sent again";
  screen_.Resize(columns(), rows());
  emulator_.Resize(columns(), rows());
  // The adapter has not changed since the first frame, yet the message has replaced the picture,
  // so growing back must cause a full redraw and not a frame of differences.
  Frame();
  ExpectScreenShown();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalOutputTest,
                         ::testing::Values(Size{80, 25}, Size{81, 26}, Size{100, 30}, Size{132, 43}),
                         SizeName);

// Inherits the helpers only: TEST_P binds a test to its named fixture, so the tests above do not
// run again in true colour.
class TerminalOutputTrueColourTest : public TerminalOutputTest {
 protected:
  TerminalOutputTrueColourTest() {
    true_colour_ = true;
    screen_ = TerminalScreen(CapabilitiesFor("xterm-256color", "truecolor"));
    // The base constructor sized the screen that the assignment has just replaced, so the new one
    // must be given the size again.
    screen_.Resize(columns(), rows());
  }
};

TEST_P(TerminalOutputTrueColourTest, ColoursAreTheVgaPalette) {
  // The attribute is the low byte of i, so the first 256 cells already cover every foreground,
  // background and blink combination.
  for (size_t i = 0; i < vga_->cells.size(); ++i) vga_->cells[i] = {'#', static_cast<uint8_t>(i)};
  Frame();
  ExpectScreenShown();
}

INSTANTIATE_TEST_SUITE_P(Size, TerminalOutputTrueColourTest, ::testing::Values(Size{80, 25}), SizeName);

// Never resizes the renderer, so these tests rely on its initial size giving no margins: adapter
// column 10 is expected at emulator column 10.
class TerminalCursorTest : public ::testing::Test {
 protected:
  void Show(uint8_t start, uint8_t end, int column, int row) {
    vga_->cursor_start = start;
    vga_->cursor_end = end;
    vga_->cursor_column = static_cast<uint8_t>(column);
    vga_->cursor_row = static_cast<uint8_t>(row);
    emulator_.Feed(screen_.Frame(*vga_));
  }
  std::unique_ptr<Vga> vga_ = std::make_unique<Vga>();
  TerminalScreen screen_{TerminalCapabilities{}};
  Emulator emulator_{80, 25};
};

TEST_F(TerminalCursorTest, TheOrdinaryCursorIsABlinkingUnderlineAndTheOverwriteCursorABlock) {
  Show(6, 7, 10, 5);  // SetCursorShape(7, 8)
  EXPECT_TRUE(emulator_.cursor_visible);
  EXPECT_EQ(emulator_.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_TRUE(emulator_.cursor_blink);
  EXPECT_EQ(emulator_.Cursor().col, 10);
  EXPECT_EQ(emulator_.Cursor().row, 5);
  Show(0, 6, 11, 5);  // SetCursorShape(1, 7)
  EXPECT_EQ(emulator_.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  Show(0x20, 7, 11, 5);  // HideCursor
  EXPECT_FALSE(emulator_.cursor_visible);
  // Goes from a block through hidden to an underline, so showing the cursor again must also bring
  // the shape up to date.
  Show(6, 7, 11, 5);
  EXPECT_TRUE(emulator_.cursor_visible);
  EXPECT_EQ(emulator_.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

// As on a VGA, the cursor shows in the text colour of the cell it stands on,
// told again only when that colour changes.
TEST_F(TerminalCursorTest, TheCursorTakesTheTextColourOfItsCell) {
  vga_->At(10, 5) = {'a', 0x1E};
  vga_->At(11, 5) = {'b', 0x0E};
  vga_->At(12, 5) = {'c', 0x70};
  vga_->cursor_start = 6;
  vga_->cursor_column = 10;
  vga_->cursor_row = 5;
  EXPECT_NE(screen_.Frame(*vga_).find("\x1b]12;#ffff55\x1b\\"), std::string::npos);
  vga_->cursor_column = 11;
  EXPECT_EQ(screen_.Frame(*vga_).find("\x1b]12"), std::string::npos) << "the same colour is not sent again";
  vga_->cursor_column = 12;
  EXPECT_NE(screen_.Frame(*vga_).find("\x1b]12;#000000\x1b\\"), std::string::npos);
  EXPECT_NE(LeaveSequence(TerminalCapabilities{}, false).find("\x1b]112\x1b\\"), std::string::npos);
  TerminalScreen mlterm(CapabilitiesFor("mlterm", ""));
  EXPECT_NE(mlterm.Frame(*vga_).find("\x1b]5379;cursor_bg_color=#000000\x1b\\"), std::string::npos)
      << "mlterm takes OSC 12 as the text colour under the cursor";
  TerminalScreen console(CapabilitiesFor("linux", ""));
  EXPECT_EQ(console.Frame(*vga_).find("\x1b]"), std::string::npos)
      << "the Linux console takes ESC ] as its palette";
  EXPECT_EQ(LeaveSequence(CapabilitiesFor("linux", ""), false).find("\x1b]"), std::string::npos);
}

TEST_F(TerminalCursorTest, AHiddenCursorThatStaysHiddenCostsNothing) {
  Show(0x20, 7, 0, 0);
  EXPECT_EQ(screen_.Frame(*vga_), "");
}

TEST(TerminalSequencesTest, LeavingRestoresWhatEnteringAndDrawingChanged) {
  Emulator emulator(80, 25);
  const TerminalCapabilities capabilities = CapabilitiesFor("xterm-256color", "");
  TerminalScreen screen(capabilities);
  screen.Resize(80, 25);
  auto vga = std::make_unique<Vga>();
  for (Cell& cell : vga->cells) cell = {'x', 0xCE};  // blinking yellow on red
  vga->cursor_start = 0;                             // a block
  emulator.Feed(EnterSequence(capabilities));
  EXPECT_TRUE(emulator.alternate_screen);
  emulator.Feed(screen.Frame(*vga));
  vga->cursor_start = 0x20;
  emulator.Feed(screen.Frame(*vga));
  emulator.Feed(LeaveSequence(capabilities, true));
  EXPECT_FALSE(emulator.alternate_screen);
  EXPECT_TRUE(emulator.cursor_visible);
  emulator.Feed("z");
  const VTermScreenCell written = emulator.At(emulator.Cursor().col - 1, emulator.Cursor().row);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&written.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&written.bg));
  EXPECT_EQ(written.attrs.blink, 0u);
  EXPECT_EQ(emulator.KeyOutput(VTERM_KEY_UP), "\x1b[A") << "the cursor keys are back in normal mode";
  EXPECT_EQ(emulator.KeyOutput(VTERM_KEY_KP_5), "5") << "and the keypad";
}

// The counterpart of the key checks above: the same two keys give \x1b[A and 5 in normal mode, so
// these forms show that EnterSequence switched both modes.
TEST(TerminalSequencesTest, EnteringPutsTheKeysInApplicationMode) {
  Emulator emulator(80, 25);
  emulator.Feed(EnterSequence(CapabilitiesFor("xterm-256color", "")));
  EXPECT_EQ(emulator.KeyOutput(VTERM_KEY_UP), "\x1bOA");
  EXPECT_EQ(emulator.KeyOutput(VTERM_KEY_KP_5), "\x1bOu");
}

TEST(TerminalSequencesTest, CapabilitiesFollowTermAndColorterm) {
  EXPECT_TRUE(CapabilitiesFor("xterm-256color", "truecolor").true_colour);
  EXPECT_TRUE(CapabilitiesFor("tmux-256color", "24bit").true_colour);
  EXPECT_FALSE(CapabilitiesFor("xterm-256color", "").true_colour);
  EXPECT_FALSE(CapabilitiesFor("screen.xterm-256color", "truecolor", "1234.pts-0.host").true_colour)
      << "inside GNU screen, whose COLORTERM is the outer terminal's";
  const TerminalCapabilities linux_console = CapabilitiesFor("linux", "");
  EXPECT_EQ(linux_console.cursor_shapes, CursorShapeControl::kLinuxConsole);
  EXPECT_FALSE(linux_console.alternate_screen);
  // The search leaves off the final h or l, so it rules out both entering and leaving the
  // alternate screen.
  EXPECT_EQ(LeaveSequence(linux_console, false).find("\x1b[?1049"), std::string::npos);
  EXPECT_EQ(LeaveSequence(linux_console, false).find(" q"), std::string::npos);
  EXPECT_EQ(CapabilitiesFor("st-256color", "").cursor_colours, CursorColourControl::kNone)
      << "st cannot give its cursor colour back";
  EXPECT_EQ(CapabilitiesFor("stterm-256color", "").cursor_colours, CursorColourControl::kNone);
  EXPECT_EQ(CapabilitiesFor("rxvt-unicode-256color", "").cursor_colours, CursorColourControl::kNone)
      << "urxvt cannot give it back either";
  EXPECT_EQ(CapabilitiesFor("screen-256color", "").cursor_colours, CursorColourControl::kOsc12);
  const TerminalCapabilities mlterm = CapabilitiesFor("mlterm", "");
  EXPECT_NE(LeaveSequence(mlterm, false).find("\x1b]5379;cursor_bg_color=\x1b\\"), std::string::npos)
      << "mlterm's own cursor colour is cleared";
  EXPECT_EQ(LeaveSequence(mlterm, false).find("\x1b]112"), std::string::npos);
}

// A cell shows what its font position stands for, where the font says and a
// terminal can show it in one cell; else its code page 866 glyph.
struct LabelCase {
  const char* name;
  const char* codeset;
  int count;  // the font's positions, with a meaning list each
  std::vector<std::pair<int, std::vector<char32_t>>> meanings;
  int code;  // the cell's position, 0 to 511
  std::string bytes;
  bool direct_to_font = false;
};

void PrintTo(const LabelCase& label, std::ostream* out) { *out << label.name; }

// The font's meanings are the process's: each test leaves none.
class FontMeaningsTest : public ::testing::Test {
 protected:
  void TearDown() override { ForgetFontMeanings(); }
};

class TerminalLabelTest : public FontMeaningsTest, public ::testing::WithParamInterface<LabelCase> {
 protected:
  static void SetMeanings(const LabelCase& c) {
    GlyphMeanings meanings(static_cast<size_t>(c.count));
    for (const auto& [code, list] : c.meanings) meanings[static_cast<size_t>(code)] = list;
    if (c.count > 0) SetFontMeanings(std::move(meanings));
  }
  // The bytes that draw the cell at 10,5 on a blank screen.
  std::string CellBytes(TerminalScreen& screen, Vga& vga, int code) {
    screen.Frame(vga);
    vga.At(10, 5) = {static_cast<uint8_t>(code & 0xFF), 0x07, code >= 256};
    const std::string out = screen.Frame(vga);
    if (std::string_view(GetParam().codeset) == "UTF-8") ExpectOnlyOwnControls(out);
    return out.substr(std::min(out.size(), std::string_view("\x1b[6;11H").size()));
  }
};

TEST_P(TerminalLabelTest, ACellShowsWhatItsPositionStandsFor) {
  const LabelCase& c = GetParam();
  SetMeanings(c);
  TerminalCapabilities capabilities;
  capabilities.direct_to_font = c.direct_to_font;
  TerminalScreen screen(capabilities, TerminalCharset::ForCodeset(c.codeset));
  screen.Resize(kScreenColumns, kScreenRows);
  auto vga = std::make_unique<Vga>();
  vga->cursor_start = 0x20;
  EXPECT_EQ(CellBytes(screen, *vga, c.code), c.bytes);
}

const char32_t kCedilla = U'\u00C7';
INSTANTIATE_TEST_SUITE_P(
    Labels, TerminalLabelTest,
    ::testing::Values(
        LabelCase{"Meaning", "UTF-8", 256, {{0x80, {kCedilla, U'C'}}}, 0x80, "Ç"},
        LabelCase{"NoMeanings", "UTF-8", 0, {}, 0x80, "А"},
        LabelCase{"EmptyList", "UTF-8", 256, {{0x81, {kCedilla}}}, 0x80, "А"},
        LabelCase{"Escape", "UTF-8", 256, {{0x80, {U'\x1b'}}}, 0x80, "А"},
        LabelCase{"C1Control", "UTF-8", 256, {{0x80, {U'\x9b'}}}, 0x80, "А"},
        LabelCase{"Delete", "UTF-8", 256, {{0x80, {U'\x7f'}}}, 0x80, "А"},
        LabelCase{"BidiOverride", "UTF-8", 256, {{0x80, {U'\u202E'}}}, 0x80, "А"},
        LabelCase{"Surrogate", "UTF-8", 256, {{0x80, {char32_t{0xD800}}}}, 0x80, "А"},
        LabelCase{"BeyondUnicode", "UTF-8", 256, {{0x80, {char32_t{0x110000}}}}, 0x80, "А"},
        LabelCase{"Unassigned", "UTF-8", 256, {{0x80, {char32_t{0x0378}}}}, 0x80, "А"},
        LabelCase{"CombiningAlone", "UTF-8", 256, {{0x80, {U'\u0301'}}}, 0x80, "А"},
        LabelCase{"Wide", "UTF-8", 256, {{0x80, {U'\u4E00'}}}, 0x80, "А"},
        LabelCase{"OnlyTheFirstCounts", "UTF-8", 256, {{0x80, {U'\u4E00', kCedilla}}}, 0x80, "А"},
        LabelCase{"Koi8rHasIt", "KOI8-R", 256, {{0x80, {U'\u044F'}}}, 0x80, "\xd1"},
        LabelCase{"Koi8rLacksIt", "KOI8-R", 256, {{0x80, {kCedilla}}}, 0x80, "\xe1"},
        LabelCase{"AsciiLacksIt", "ANSI_X3.4-1968", 256, {{0x80, {kCedilla}}}, 0x80, "A"},
        LabelCase{"SecondHalf", "UTF-8", 512, {{0x180, {kCedilla}}}, 0x180, "Ç"},
        LabelCase{"SecondHalfEmpty", "UTF-8", 512, {{0x80, {kCedilla}}}, 0x180, "А"},
        LabelCase{"SecondHalfNoMeanings", "UTF-8", 0, {}, 0x1B3, "│"},
        LabelCase{"DirectToFont", "UTF-8", 256, {{0x80, {kCedilla}}}, 0x80, "\uF080", true},
        LabelCase{"DirectToFontSecondHalf", "UTF-8", 512, {{0x180, {kCedilla}}}, 0x180, "\uF180", true},
        LabelCase{"DirectToFontGlyphZero", "UTF-8", 0, {}, 0x100, "\uF100", true}),
    [](const ::testing::TestParamInfo<LabelCase>& label) { return std::string(label.param.name); });

TEST_F(FontMeaningsTest, NewMeaningsDrawTheTextAnew) {
  TerminalScreen screen{TerminalCapabilities{}};
  screen.Resize(kScreenColumns, kScreenRows);
  Emulator emulator(kScreenColumns, kScreenRows);
  auto vga = std::make_unique<Vga>();
  vga->cursor_start = 0x20;
  vga->At(3, 4) = {0x80, 0x1E};
  vga->At(4, 4) = {0x80, 0x1E, true};
  emulator.Feed(screen.Frame(*vga));
  GlyphMeanings meanings(512);
  meanings[0x80] = {kCedilla};
  meanings[0x180] = {U'\u00E7'};
  SetFontMeanings(meanings);
  emulator.Feed(screen.Frame(*vga));
  EXPECT_EQ(emulator.Text(3, 4, 2), "Çç");
  SetFontMeanings(meanings);
  EXPECT_EQ(screen.Frame(*vga), "") << "the same texts again";
  ForgetFontMeanings();
  emulator.Feed(screen.Frame(*vga));
  EXPECT_EQ(emulator.Text(3, 4, 2), "АА");
}

// The DOS glyphs in the terminal's character set: each set's own character
// where it has one, else the closest ASCII, and never a control byte.
TEST(TerminalCharsetTest, GlyphsGoOutInTheLocalesCharacterSet) {
  struct Case {
    const char* codeset;
    uint8_t glyph;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"UTF-8", 0xA6, "ж"},          {"UTF-8", 0x01, "☺"},          {"UTF-8", 0xC9, "╔"},
      {"KOI8-R", 0xA6, "\xd6"},      {"KOI8-R", 0x86, "\xf6"},      {"KOI8-R", 0xCD, "\xa0"},  // ═
      {"KOI8-R", 0xC4, "-"},  // ─ is 80h in KOI8-R, a C1 control elsewhere
      {"KOI8-R", 0x01, "o"},         {"CP866", 0xA6, "\xa6"},       {"CP866", 0xC9, "\xc9"},
      {"CP866", 0x01, "o"},          {"ANSI_X3.4-1968", 0xA6, "z"}, {"ANSI_X3.4-1968", 0xC9, "+"},
      {"ANSI_X3.4-1968", 0xCD, "="}, {"ANSI_X3.4-1968", 0xB3, "|"}, {"ANSI_X3.4-1968", 0xDB, "#"},
      {"ANSI_X3.4-1968", 0x7F, "^"}, {"ANSI_X3.4-1968", 'A', "A"},  {"no such set", 0x80, "A"},
  };
  for (const Case& c : cases) {
    std::string out;
    TerminalCharset::ForCodeset(c.codeset).AppendGlyph(out, c.glyph);
    EXPECT_EQ(out, c.bytes) << c.codeset << " glyph " << int{c.glyph};
  }
  for (const char* codeset : {"KOI8-R", "CP866", "ANSI_X3.4-1968", "CP1251", "ISO-8859-5"}) {
    const TerminalCharset charset = TerminalCharset::ForCodeset(codeset);
    for (int glyph = 0; glyph < 256; ++glyph) {
      std::string out;
      charset.AppendGlyph(out, static_cast<uint8_t>(glyph));
      ASSERT_FALSE(out.empty()) << codeset << " " << glyph;
      for (unsigned char byte : out) {
        EXPECT_FALSE(byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            << codeset << " glyph " << glyph << " byte " << int{byte};
      }
    }
  }
}

TEST(TerminalCharsetTest, TheLocaleNamesTheSetEvenWhereItIsNotInstalled) {
  struct Case {
    const char* lang;
    const char* name;
  };
  const char* const before = std::getenv("LANG");
  const std::string lang = before != nullptr ? before : "";
  for (const Case& c : {Case{"C.UTF-8", "UTF-8"}, Case{"C", "ASCII"}, Case{"ru_RU.KOI8-R", "KOI8-R"},
                        Case{"xx_XX.utf8@euro", "UTF-8"}, Case{"", "ASCII"}}) {
    setenv("LANG", c.lang, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    const TerminalCharset charset = TerminalCharset::OfLocale();
    EXPECT_EQ(charset.IsUtf8()                     ? "UTF-8"
              : charset.Name() == "ANSI_X3.4-1968" ? "ASCII"
                                                   : charset.Name(),
              std::string(c.name))
        << c.lang;
  }
  setenv("LANG", lang.c_str(), 1);
}

}  // namespace
}  // namespace platform
