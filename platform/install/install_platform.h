#pragma once
// The registrations that join platform/'s rooms for a run. The rooms call
// downward only; where a lower room needs what a higher one provides, the
// higher one is installed into it from here, above them all: the display's
// stage of the program's run (dos/program.h), the Linux console around the
// display, the terminal back-end and how line mode writes on a terminal.
// The window back-end and its sound are a library of their own
// (window/display_window.h): a program that links it installs them itself.

namespace platform {

// Called by a program's main before RunProgram; calling it again changes
// nothing.
void InstallPlatform();

}  // namespace platform
