#pragma once
// String operations on the length-prefixed strings of the programs.

#include <cstdint>
#include <string_view>

#include "platform/dos/short_string.h"

namespace toolkit {

using platform::String;

// count blanks.
String Spaces(uint8_t count);
// Letters made capital, the Cyrillic letters of code page 866 included.
String UpperCase(std::string_view text);
// Each character combined with the key by exclusive or; its own inverse.
String ScrambleText(std::string_view text, uint8_t key);

// True when some command-line parameter equals the switch, letter case ignored.
bool SwitchGiven(std::string_view switch_text);

}  // namespace toolkit
