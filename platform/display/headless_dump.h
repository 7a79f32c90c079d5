#pragma once
// The files the headless back-end leaves in TULKA_DUMP at the end of a run:
// screen.txt, attrs.txt, screen.png, font.bin, tones.txt, border.txt and
// cursor.txt.

#include <string>

#include "platform/machine/vga.h"

namespace platform {

// 25 lines of 80 characters, each cell in UTF-8 through code page 866.
std::string ScreenText(const Vga& vga);
// 25 lines of 80 two-digit hex attributes separated by blanks.
std::string AttributeText(const Vga& vga);
// "visible START END COLUMN ROW" or "hidden ...", the position 1-based.
std::string CursorText(const Vga& vga);

// Writes every dump file into the folder; false when one could not be written.
bool WriteHeadlessDump(const std::string& folder, const Vga& vga);

}  // namespace platform
