#include "screens/character_table.h"

#include <string>
#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "platform/codepage/cp866.h"
#include "platform/machine/keyboard.h"
#include "screens/editor_state.h"
#include "screens/file_stamp.h"
#include "screens/font_history.h"
#include "screens/glyph_editor.h"
#include "screens/go_to.h"
#include "screens/help_screen.h"
#include "screens/info_box.h"
#include "screens/sample_text.h"
#include "screens/table_clipboard.h"
#include "toolkit/framed_windows.h"
#include "toolkit/menu.h"
#include "toolkit/strings.h"
#include "toolkit/toolkit_settings.h"

namespace screens {

uint16_t CurrentGlyph = 0;
GlyphCells GlyphGrid{};
platform::String StatusText{};

namespace {

using adapter::GoToXY;
using adapter::TextBackground;
using adapter::TextColor;
using adapter::WriteChar;
using adapter::WriteGlyphCell;
using adapter::WriteNumber;
using adapter::WriteText;
namespace key = platform::key;
namespace ascii = platform::ascii;

constexpr std::string_view kBanner =
    "              Quorvantel Software Corp. Text mode font editor. Ver.3.00 ";
static_assert(kBanner.size() == 72);
constexpr std::string_view kKeySummary =
    "Choose symbol :ENTER-Edit,\"*\"-Save font,ESC-Exit,Tab-Text,Num+arrows-TextColor";
static_assert(kKeySummary.size() == 78);
// The frame's title for a font of 512 glyphs, by the half the table shows.
constexpr std::string_view kHalfTitles[] = {"Symbols 0-255,PgDn-Symbols 256-511",
                                            "Symbols 256-511,PgUp-Symbols 0-255"};
// The status line after a save that went to a copy: the copy's name follows,
// cut at its start where the line would pass the 78 columns that a centred
// line keeps between column 2 and column 79.
constexpr std::string_view kKeptAs = "Read-only file, saved as ";
constexpr size_t kStatusWidth = kKeySummary.size();
constexpr std::string_view kCutMark = "...";

constexpr uint8_t kBandGlyph = 255;
constexpr uint8_t kViewGlyph = 177;  // medium shade
constexpr uint8_t kRulerArrow = 25;  // downward arrow

using adapter::colour::kBlack;
using adapter::colour::kBlue;
using adapter::colour::kCyan;
using adapter::colour::kLightGray;
using adapter::colour::kLightGreen;
using adapter::colour::kMagenta;
using adapter::colour::kWhite;
using adapter::colour::kYellow;

// The codes the console takes as controls, and code 0, have no glyph to show
// on the current symbol line.
constexpr bool ShowsNoGlyph(int code) {
  return code == 0 || code == ascii::kBell || code == ascii::kBackspace || code == ascii::kLineFeed ||
         code == ascii::kEnter;
}

constexpr uint8_t kAsterisk = '*';
// Ctrl+Backspace, or extended Alt+8: both give the same byte.
constexpr uint8_t kInfoBox = ascii::kCtrlBackspace;
static_assert(kInfoBox == key::kAlt8);

// The selected cell: column 0 to 63 and row 1 to 4 of the table, and the
// half of a 512-glyph font the table shows (0 codes 0-255, 1 codes 256-511).
struct Selection {
  int16_t column = 0;
  int16_t row = 3;
  int16_t half = 0;
};
Selection selection;

constexpr int kTableColumns = 64;
constexpr int kTableRows = 4;
constexpr int kHalfGlyphs = 256;

constexpr uint8_t CellCode(int column, int row) {
  return static_cast<uint8_t>((row - 1) * kTableColumns + column);
}

bool HasTwoHalves() { return FontImage.Count() > kHalfGlyphs; }

// The frame round the table; a font of 512 glyphs has the half it shows as
// the frame's title. The inside is cleared.
void DrawTableFrame(int half) {
  toolkit::WindowBack = kBlue;
  TextColor(kWhite);
  if (!HasTwoHalves()) {
    toolkit::DrawFrame(7, 19, 74, 24);
    return;
  }
  toolkit::TitleFore = kYellow;
  toolkit::FrameTitle = kHalfTitles[half];
  toolkit::DrawTitledFrame(7, 19, 74, 24);
}

void GoToCell(int column, int row) { GoToXY(column + 9, row + 19); }

void DrawTableFirstTime() {
  for (int row = 1; row <= kTableRows; ++row) {
    for (int column = 0; column < kTableColumns; ++column) {
      GoToCell(column, row);
      TextColor(kYellow);
      WriteChar(CellCode(column, row));
    }
  }
}

// A cell's colours: the selection white on magenta, the clipboard's mark
// black on cyan, every other cell yellow on blue.
void SetCellColours(int column, int row) {
  const bool selected = column == selection.column && row == selection.row;
  const bool marked = TableMark() == selection.half * kHalfGlyphs + CellCode(column, row);
  TextColor(selected ? kWhite : marked ? kBlack : kYellow);
  TextBackground(selected ? kMagenta : marked ? kCyan : kBlue);
}

// Code 7 is skipped so that the redraw stays silent. The second half of a
// 512-glyph font has no controls: every cell shows its glyph.
void RedrawTable() {
  for (int row = 1; row <= kTableRows; ++row) {
    for (int column = 0; column < kTableColumns; ++column) {
      GoToCell(column, row);
      SetCellColours(column, row);
      const uint8_t code = CellCode(column, row);
      if (selection.half != 0) {
        WriteGlyphCell(kHalfGlyphs + code);
      } else if (code != ascii::kBell) {
        WriteChar(code);
      }
    }
  }
}

void WriteFileLines() {
  TextColor(kYellow);
  GoToXY(3, 15);
  WriteText("File : ");
  adapter::WriteGlyphs(toolkit::UpperCase(FontFile.name.View()).View());
  WriteText(".");
  const platform::DosDateTime stamp = FontFile.file.DateTime();
  GoToXY(3, 16);
  WriteText("Created : ");
  WriteFileStamp(stamp);
}

void WholeScreen() { adapter::Window(1, 1, 80, 25); }

// "Read-only file, saved as " and the copy's name in code page 866, its
// start cut off for "..." where the whole would not fit the status line.
platform::String KeptAsText() {
  std::string name = platform::Utf8ToCp866(FontFile.kept_as);
  const size_t room = kStatusWidth - kKeptAs.size();
  if (name.size() > room) name = std::string(kCutMark) + name.substr(name.size() - (room - kCutMark.size()));
  return platform::String(std::string(kKeptAs) + name);
}

// The key summary; after a save whose font went to a copy, the copy's name
// instead, until the next key.
void ShowKeySummary(bool after_save = false) {
  TextColor(kWhite);
  TextBackground(kBlue);
  if (after_save && !FontFile.kept_as.empty()) {
    StatusText = KeptAsText();
  } else {
    StatusText = kKeySummary;
  }
  ShowStatusLine();
}

void EnterScreen() {
  adapter::NoSound();
  fontfile::WriteFontFile(FontFile, FontImage, CommentBlock);
  DrawTableFrame(0);
  DrawTableFirstTime();
  WriteFileLines();
  ShowSampleText(SampleDrawing::kFirst);
  WholeScreen();
  ShowKeySummary(true);
  selection = Selection{};
  ClearFontHistory();
  ClearTableMark();
}

void ShowCurrentSymbol() {
  GoToXY(2, 18);
  WriteText("Current symbol : DEC : ");
  WriteNumber(CurrentGlyph, 3);
  if (ShowsNoGlyph(CurrentGlyph)) {
    WriteText(" N/A.");
  } else {
    WriteText(" \"");
    WriteGlyphCell(CurrentGlyph);
    WriteText("\".");
  }
}

uint8_t ReadCommandKey() {
  uint8_t code = 0;
  bool extended = false;
  toolkit::GetKey(code, extended);
  return code;
}

template <typename Number>
void Wrap(Number& value, int low, int high) {
  if (value > high) value = static_cast<Number>(low);
  if (value < low) value = static_cast<Number>(high);
}

// The arrows move the selection (wrapping within the row or the column); the
// digit keys step the sample text's colours.
void ApplyMovementKey(uint8_t code) {
  switch (code) {
    case key::kDown: ++selection.row; break;
    case key::kUp: --selection.row; break;
    case key::kRight: ++selection.column; break;
    case key::kLeft: --selection.column; break;
    case '8': ++SampleText.fore; break;
    case '2': --SampleText.fore; break;
    case '6': ++SampleText.back; break;
    case '4': --SampleText.back; break;
    default: break;
  }
  Wrap(selection.column, 0, kTableColumns - 1);
  Wrap(selection.row, 1, kTableRows);
  Wrap(SampleText.fore, 0, 15);
  Wrap(SampleText.back, 0, 7);
}

// The table shows that half of a 512-glyph font from now on; the frame is
// drawn again for the title, its inside cleared so that no glyph of the
// other half stays in the cells the redraw leaves blank.
void TurnToHalf(int16_t half) {
  if (half == selection.half) return;
  selection.half = half;
  DrawTableFrame(half);
}

// PgDn turns the table of a 512-glyph font to glyphs 256-511, PgUp back to
// 0-255.
void ApplyHalfKey(uint8_t code) {
  if (!HasTwoHalves()) return;
  int16_t half = selection.half;
  if (code == key::kPgDn) half = 1;
  if (code == key::kPgUp) half = 0;
  TurnToHalf(half);
}

// U takes the font a step back through its history, Y a step forward again;
// the selection goes to the first glyph the step changed.
void ApplyHistoryKey(uint8_t code) {
  int changed = 0;
  const bool undo = code == 'U' || code == 'u';
  const bool redo = code == 'Y' || code == 'y';
  if ((undo && UndoFontStep(changed)) || (redo && RedoFontStep(changed))) SelectGlyph(changed);
}

void Tone(int hertz) {
  adapter::Sound(hertz);
  adapter::Delay(100);
}

// A rising pair of tones before the write and a falling pair after it.
void SaveWithSounds() {
  Tone(100);
  Tone(1000);
  adapter::NoSound();
  fontfile::WriteFontFile(FontFile, FontImage, CommentBlock);
  Tone(1000);
  Tone(100);
  adapter::NoSound();
}

// One pass of the screen: redraw, read a key, act on it. Returns the key.
uint8_t CommandCycle() {
  RedrawTable();
  DrawGridRuler(0, 0);
  ShowSampleText(SampleDrawing::kRedraw);
  WholeScreen();
  TextColor(kLightGreen);
  TextBackground(kBlue);
  CurrentGlyph =
      static_cast<uint16_t>(selection.half * kHalfGlyphs + CellCode(selection.column, selection.row));
  ShowCurrentSymbol();
  ShowGlyphView();
  adapter::HideCursor();
  const uint8_t code = ReadCommandKey();
  ApplyMovementKey(code);
  ApplyHalfKey(code);
  ApplyClipboardKey(code, CurrentGlyph);
  ApplyHistoryKey(code);
  if (code == ascii::kEnter) EditGlyph();
  adapter::HideCursor();
  const bool saves = code == kAsterisk || code == key::kF2;
  if (saves) SaveWithSounds();
  if (code == ascii::kTab) EditSampleText();
  if (code == kInfoBox) ShowInformationBox();
  if (code == key::kF1) ShowHelpScreen(HelpScreen::kCharacterTable);
  if (code == 'G' || code == 'g') GoToGlyph();  // 'G' is also Home's code
  ShowKeySummary(saves);
  return code;
}

// Rounds n / 2 to the nearest whole number, halves away from zero.
int RoundedHalf(int n) { return n >= 0 ? (n + 1) / 2 : -((1 - n) / 2); }

}  // namespace

void PrepareCharacterTableScreen() {
  adapter::HideCursor();
  TextColor(kWhite);
  TextBackground(kBlue);
  adapter::MouseHide();
  adapter::ClrScr();
  WriteText(kBanner);
  GoToXY(1, 2);
  for (int i = 0; i < 80; ++i) WriteChar(kBandGlyph);
}

void CharacterTableScreen() {
  EnterScreen();
  while (CommandCycle() != ascii::kEsc) {
  }
}

void SelectGlyph(int code) {
  const int in_half = code % kHalfGlyphs;
  selection.column = static_cast<int16_t>(in_half % kTableColumns);
  selection.row = static_cast<int16_t>(in_half / kTableColumns + 1);
  TurnToHalf(static_cast<int16_t>(code / kHalfGlyphs));
}

void ShowStatusLine() {
  const uint8_t remembered = adapter::TextAttr();
  GoToXY(1, 25);
  TextColor(kBlack);
  TextBackground(kLightGray);
  for (int i = 0; i < 79; ++i) WriteChar(' ');
  GoToXY(RoundedHalf(80 - StatusText.Length()) + 1, 25);
  adapter::WriteGlyphs(StatusText.View());
  adapter::SetTextAttr(remembered);
}

void ShowGlyphView() {
  TextColor(kWhite);
  GlyphGrid = UnpackGlyph(FontImage.Glyph(CurrentGlyph), FontImage.height);
  for (int row = 0; row < kGridRows; ++row) {
    for (int x = 7; x >= 0; --x) {
      GoToXY(40 + 2 * x, 3 + row);
      const uint8_t shown = ShownGlyph(GlyphGrid, x, row, FontImage.height, kViewGlyph);
      WriteChar(shown);
      WriteChar(shown);
    }
  }
}

// A label is the row's first scan line and "--", or the marked line on its
// row. On rows of two lines the marked row's number changes with the line
// (9 to 10), so there every label fills the ruler's four columns. Rows past
// the glyph's lines are blank.
void DrawGridRuler(uint8_t line, uint8_t column) {
  TextBackground(kBlue);
  const int height = FontImage.height;
  const int per_row = LinesPerRow(height);
  for (int i = 1; i <= kGridRows; ++i) {
    GoToXY(35, i + 2);
    if (i > RowsUsed(height)) {
      TextColor(kWhite);
      WriteText("    ");
      continue;
    }
    const bool marked = line != 0 && RowOfLine(line - 1, height) == i - 1;
    const int label = marked ? line : per_row * (i - 1) + 1;
    TextColor(marked ? kLightGreen : kMagenta);
    WriteNumber(label);
    WriteText("--");
    if (per_row == 2 && label < 10) WriteChar(' ');
  }
  for (int i = 1; i <= 8; ++i) {
    TextColor(i == column ? kLightGreen : kMagenta);
    GoToXY(2 * i + 38, 2);
    WriteNumber(i);
    WriteChar(kRulerArrow);
  }
}

}  // namespace screens
