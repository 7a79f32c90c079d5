#pragma once
// The text console through which both programs write to the screen, read the
// keyboard and sound the speaker. Positions are 1-based and relative to the
// output window; whole-screen output is the window (1, 1, 80, 25). Every
// character written takes the current attribute. Characters 7, 8, 10 and 13
// are controls (bell, left, down, to the window's left edge); every other
// code is drawn as its glyph with the adapter's installed font.

#include <cstdint>
#include <string_view>

#include "platform/dos/short_string.h"

namespace adapter {

// Sets up the console: keeps the attribute it finds, window the whole screen.
void ConsoleStart();

void GoToXY(int column, int row);
int WhereX();
int WhereY();
// Confines output to the rectangle; the cursor goes to its top-left corner.
void Window(int x1, int y1, int x2, int y2);
void ClrScr();
// Blanks the rest of the cursor's row in the window, in the current colours;
// the cursor stays. Clearing is not output: line mode writes nothing for it.
void ClrEol();
// Whole-screen output again, with the cursor where it stands.
void ReleaseWindow();

// A text colour of 16 or more is its low four bits, blinking.
void TextColor(int colour);
void TextBackground(int colour);
uint8_t TextAttr();
void SetTextAttr(uint8_t attribute);

void WriteChar(uint8_t character);
void WriteText(std::string_view text);
// Every byte drawn as its glyph, the controls too: for text that came from
// outside (a file name), which must never move the cursor or ring the bell.
void WriteGlyphs(std::string_view text);
// The glyph of code 0 to 511 of the font in use, never a control: codes 256
// to 511 are the second 256 glyphs of a font of 512.
void WriteGlyphCell(int code);
// Decimal, without leading blanks, or right-aligned in width columns.
void WriteNumber(long value, int width = 0);
// Ends the line: the cursor goes to the start of the next row.
void WriteLine();
inline void WriteLine(std::string_view text) {
  WriteText(text);
  WriteLine();
}

// Waits for a key and gives one byte; an extended key gives 0, then its code.
uint8_t ReadKey();
// Reads a line with echo: Backspace removes the last character, Esc all,
// other control characters are not taken, Enter ends; at most 126 characters.
platform::ShortString<126> ReadLine();

void Sound(int hertz);
void NoSound();
void Delay(int milliseconds);

// The switch to text mode 3: the adapter's built-in font, a cleared screen,
// and the console's own state reset (whole-screen window, start attribute).
void TextMode3();

}  // namespace adapter
