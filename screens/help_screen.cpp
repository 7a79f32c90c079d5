#include "screens/help_screen.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/machine/vga.h"
#include "toolkit/framed_windows.h"
#include "toolkit/menu.h"
#include "toolkit/toolkit_settings.h"

namespace screens {
namespace {

namespace colour = adapter::colour;

struct HelpLine {
  std::string_view keys;
  std::string_view action;
};

// The window: its left and right columns are fixed, its height follows the
// screen's lines. It covers the file and sample text lines, which the screens
// do not redraw each cycle, so the whole screen is kept and put back.
constexpr int kLeft = 10;
constexpr int kRight = 71;
constexpr int kTop = 3;
constexpr int kTextColumn = kLeft + 2;
constexpr int kKeysWidth = 16;  // the keys' column, padded, before " - "
constexpr int kTextRoom = kRight - 1 - kTextColumn;
constexpr std::string_view kDash = " - ";
constexpr std::string_view kCloseLine = "Any key - Back";

constexpr std::array<HelpLine, 15> kTableLines = {{
    {"Arrows", "Choose symbol"},
    {"ENTER", "Edit symbol"},
    {"\"*\",F2", "Save font"},
    {"ESC", "Exit"},
    {"Tab", "Edit sample text"},
    {"Num 8,2", "Text color"},
    {"Num 6,4", "Text background"},
    {"Ctrl+BkSp,Alt+8", "Information"},
    {"PgDn,PgUp", "Symbols 256-511,0-255 (512 symbols)"},
    {"U,Y", "Undo,Redo"},
    {"C,X,V", "Copy,Cut,Paste symbol or marked range"},
    {"W", "Swap with marked symbol"},
    {"B", "Mark range end (B on the mark-Unmark)"},
    {"G", "Go to symbol: char,#decimal,$hex"},
    {"F1", "This help"},
}};

constexpr std::array<HelpLine, 18> kEditorLines = {{
    {"Arrows", "Move"},
    {"Spc", "Dot on/off"},
    {"+,-", "Dot on,off"},
    {"Del", "Clear"},
    {"Ins", "Fill"},
    {"Tab", "Invert"},
    {"Home,End", "First,last column"},
    {"PgUp,PgDn", "First,last line"},
    {"ENTER", "Keep char"},
    {"ESC", "Cancel"},
    {"U,Y", "Undo,Redo"},
    {"C", "Copy char"},
    {"V", "Paste char"},
    {"8,2,4,6", "Shift up,down,left,right"},
    {"F", "Flip left-right"},
    {"E", "Flip upside down"},
    {"B", "Bold"},
    {"F1", "This help"},
}};

template <size_t N>
constexpr bool FitTheFrame(const std::array<HelpLine, N>& lines) {
  for (const HelpLine& line : lines) {
    if (line.keys.size() > kKeysWidth || kKeysWidth + kDash.size() + line.action.size() > kTextRoom)
      return false;
  }
  return kTop + static_cast<int>(N) + 2 < platform::kScreenRows;
}
static_assert(FitTheFrame(kTableLines) && FitTheFrame(kEditorLines));

std::span<const HelpLine> LinesOf(HelpScreen which) {
  if (which == HelpScreen::kGlyphEditor) return kEditorLines;
  return kTableLines;
}

std::string_view TitleOf(HelpScreen which) {
  return which == HelpScreen::kGlyphEditor ? "Symbol editor keys" : "Symbol table keys";
}

// What the help window changes and gives back.
struct KeptScreen {
  std::array<platform::Cell, platform::kScreenColumns * platform::kScreenRows> cells;
  int column, row;
  uint8_t attribute;
  uint8_t window_back, title_fore;
  platform::String title;
};

KeptScreen KeepScreen() {
  return {platform::TheVga().cells, adapter::WhereX(),  adapter::WhereY(),  adapter::TextAttr(),
          toolkit::WindowBack,      toolkit::TitleFore, toolkit::FrameTitle};
}

void PutBack(const KeptScreen& kept) {
  platform::TheVga().cells = kept.cells;
  adapter::GoToXY(kept.column, kept.row);
  adapter::SetTextAttr(kept.attribute);
  toolkit::WindowBack = kept.window_back;
  toolkit::TitleFore = kept.title_fore;
  toolkit::FrameTitle = kept.title;
}

void WriteHelpLine(const HelpLine& line, int row) {
  adapter::GoToXY(kTextColumn, row);
  adapter::TextColor(colour::kYellow);
  adapter::WriteText(line.keys);
  for (size_t i = line.keys.size(); i < kKeysWidth; ++i) adapter::WriteChar(' ');
  adapter::TextColor(colour::kLightGreen);
  adapter::WriteText(kDash);
  adapter::WriteText(line.action);
}

void DrawHelp(HelpScreen which) {
  const std::span<const HelpLine> lines = LinesOf(which);
  const int bottom = kTop + static_cast<int>(lines.size()) + 2;
  adapter::TextColor(colour::kLightBlue);
  toolkit::WindowBack = colour::kBlack;
  toolkit::TitleFore = colour::kLightRed;
  toolkit::FrameTitle = TitleOf(which);
  toolkit::DrawTitledFrame(kLeft, kTop, kRight, static_cast<uint8_t>(bottom));
  int row = kTop + 1;
  for (const HelpLine& line : lines) WriteHelpLine(line, row++);
  adapter::TextColor(colour::kWhite);
  adapter::GoToXY((kLeft + kRight + 1) / 2 - static_cast<int>(kCloseLine.size()) / 2, row);
  adapter::WriteText(kCloseLine);
}

}  // namespace

void ShowHelpScreen(HelpScreen which) {
  const KeptScreen kept = KeepScreen();
  DrawHelp(which);
  uint8_t key = 0;
  bool extended = false;
  toolkit::GetKey(key, extended);
  PutBack(kept);
}

}  // namespace screens
