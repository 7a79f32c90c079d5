#pragma once
// The sample text: ten short lines in a box on the character table screen, in
// colours the user picks, to judge the font in running text.

#include <array>
#include <cstdint>

#include "platform/dos/short_string.h"

namespace screens {

struct SampleTextState {
  std::array<platform::ShortString<20>, 10> lines;  // lines[0] is line 1
  int8_t fore = 0;                                  // 0 to 15
  int8_t back = 0;                                  // 0 to 7
};
extern SampleTextState SampleText;

void SetSampleTextDefaults();

enum class SampleDrawing { kFirst, kRedraw };
void ShowSampleText(SampleDrawing form);
void EditSampleText();

}  // namespace screens
