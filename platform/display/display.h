#pragma once
// The screen as the run sees it. Every run starts in line mode: what the
// console writes is kept in the emulated adapter and also comes out as lines
// on standard output, so the command-line paths behave like any Unix tool.
// The first operation that needs the whole screen moves the run to a
// full-screen back-end (window, terminal, or plain), chosen once.

namespace platform {

enum class DisplayKind { kAuto, kWindow, kTerminal, kPlain, kHeadless };

// Chosen from TULKA_DISPLAY when the program starts.
DisplayKind RequestedDisplay();

// Leaves line mode for the full screen; nothing happens when already there.
void RequireFullScreen();
// In line mode, the console reports each finished row before it moves on;
// the row's written cells become one line of standard output.
void LineModeRowWritten(int row, int last_column);
void LineModeRowFinished(int row);

// Shows the adapter's present state on the full-screen back-end.
void PresentScreen();

// Blocks until the keyboard buffer holds a key (moving to the full screen
// first). The end of the key source is a break from the keyboard.
void WaitForKeys();

// Waits the given milliseconds (virtual time in the headless back-end).
void Delay(int milliseconds);

// Starts the back-end chosen for the run and ends it (restoring the terminal,
// writing what the run left on the screen as lines, writing the dump). The
// start makes WaitForKeys the keyboard's way to wait for a key.
void StartDisplay();
void EndDisplay();

// The Linux console as the adapter's real character generator (console/) is
// a room above this one: a program registers its start, made when a display
// starts that may show on the console, and its end, made as the display ends
// and before the rows the run leaves are written out in the console's font.
using ConsoleAction = void (*)();
void InstallConsole(ConsoleAction start, ConsoleAction end);

}  // namespace platform
