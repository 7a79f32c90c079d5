#pragma once
// Attribute bytes as terminal colour codes (SGR). The VGA colour order differs
// from ANSI's (VGA 1 is blue and 4 red, ANSI the other way). Light grey on
// black, the DOS default, is the terminal's own default, so a light-themed
// terminal is not left grey on black.

#include <cstdint>
#include <string>

namespace platform {

// The ANSI colour number (0-7) of a VGA colour's low three bits.
int AnsiColourOf(int vga_colour);

// Appends the SGR sequence that sets the attribute: 16 colours with bright
// foregrounds, or the exact VGA palette as 24-bit colour.
void AppendSgr(std::string& out, uint8_t attribute, bool true_colour);

// The sequence that brings back the terminal's default colours.
inline constexpr const char* kSgrReset = "\x1b[0m";

}  // namespace platform
