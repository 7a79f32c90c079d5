#pragma once
// The console's own font, as it was before the first run that left a font of
// this program installed on it, kept in the state folder so that the default
// can be given back in a later run. The file is a PSF2 font with its Unicode
// table, as setfont reads it; what is read back reaches the kernel only as
// glyph bits and map entries checked against the font.

#include <optional>
#include <string>

#include "platform/console/console_device.h"

namespace platform {

struct SavedConsoleFont {
  ConsoleFont font;
  Unimap map;
};

std::string ConsoleFontPath();

// The file's bytes and back; nullopt for anything but a well-formed 8-dot font.
std::string EncodeConsoleFont(const SavedConsoleFont& saved);
std::optional<SavedConsoleFont> DecodeConsoleFont(std::string_view bytes);

std::optional<SavedConsoleFont> ReadConsoleFont();
// Written beside the old file and renamed over it; false where it failed.
bool WriteConsoleFont(const SavedConsoleFont& saved);
void RemoveConsoleFont();

}  // namespace platform
