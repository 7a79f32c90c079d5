#pragma once
// The Linux virtual terminal that is the run's controlling terminal and its
// screen (standard input and output), used as the adapter's real character
// generator (platform/console/console_session.h). Anywhere else (a pty, an X
// terminal, a console without fonts, no permission, TULKA_CONSOLE=off) these
// calls do nothing and the run behaves as on any terminal.

#include "platform/machine/vga.h"

namespace platform {

// At the start of a run that may show its screen on the terminal: finds the
// console and watches the adapter's character generator.
void StartConsole();
// Takes the console for the full screen; true when it shows the adapter's
// font, so that the font's positions can be written directly (U+F000 + byte).
bool TakeConsole();
// Around a suspension of the run: the console's own font, then the adapter's.
void SuspendConsole();
void ResumeConsole();
// The program's default font, just installed in the adapter: a run that ends
// with it gives the console its own font back (console_session.h).
void ConsoleDefaultFontLoaded(const GlyphTable& glyphs);
// At the end of the run, before the rows it leaves are written out.
void EndConsole();
// From a signal handler that ends the process.
void RestoreConsoleFromSignal();

}  // namespace platform
