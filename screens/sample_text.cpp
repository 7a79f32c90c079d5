#include "screens/sample_text.h"

#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "screens/character_table.h"
#include "toolkit/strings.h"

namespace screens {

SampleTextState SampleText;

namespace {

constexpr int kLineWidth = 20;
namespace colour = adapter::colour;

// The box on the character table screen: one column and one row wider than
// the ten lines of twenty characters.
void ConfineToBox() { adapter::Window(10, 4, 30, 14); }

void UseSampleColours() {
  adapter::TextColor(SampleText.fore);
  adapter::TextBackground(SampleText.back);
}

}  // namespace

void SetSampleTextDefaults() {
  constexpr std::string_view kDefaults[] = {
      "Sample Text:", "THE QUICK BROWN FOX", "JUMPED OVER A LAZY",
      "DOG.",         "the quick brown fox", "jumped over a lazy",
      "dog.",
  };
  for (auto& line : SampleText.lines) line = toolkit::Spaces(kLineWidth);
  for (size_t i = 0; i < std::size(kDefaults); ++i) SampleText.lines[i].Assign(kDefaults[i]);
  SampleText.fore = colour::kLightGreen;
  SampleText.back = colour::kBrown;
}

// Output stays confined to the box; the caller returns to whole-screen output.
void ShowSampleText(SampleDrawing form) {
  ConfineToBox();
  if (form == SampleDrawing::kRedraw) {
    adapter::TextBackground(colour::kBlue);
    adapter::ClrScr();
  }
  UseSampleColours();
  for (const auto& line : SampleText.lines) {
    adapter::WriteText(line.View());
    if (form == SampleDrawing::kRedraw)
      adapter::WriteText(toolkit::Spaces(static_cast<uint8_t>(kLineWidth - line.Length())).View());
    adapter::WriteLine();
  }
}

// Reads lines 1 to 10 until an empty one; each keeps its first 20 characters.
void EditSampleText() {
  StatusText.Assign("Empty line - end of edition");
  ShowStatusLine();
  ConfineToBox();
  UseSampleColours();
  adapter::SetCursorShape(7, 8);
  for (int row = 1; row <= static_cast<int>(SampleText.lines.size()); ++row) {
    // Each line is typed on the row where it is shown.
    adapter::GoToXY(1, row);
    const platform::ShortString<126> typed = adapter::ReadLine();
    SampleText.lines[static_cast<size_t>(row - 1)] = typed;
    if (typed.Empty()) break;
  }
  adapter::HideCursor();
  adapter::Window(1, 1, 80, 25);
  adapter::TextColor(colour::kLightGreen);
}

}  // namespace screens
