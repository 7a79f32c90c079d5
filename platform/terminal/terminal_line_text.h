#pragma once
// Line mode's rows on a terminal (display/line_text.h): the attribute as the
// terminal's 16 colours, and the glyphs in its locale's character set.

#include <memory>

#include "platform/display/line_text.h"

namespace platform {

// For the locale the environment chooses now.
std::unique_ptr<LineText> MakeTerminalLineText();

}  // namespace platform
