#pragma once
// A real adapter keeps its font after a program ends. The emulated one keeps
// its character generator in a per-user state file: the font a run leaves
// installed is what the next run's screen shows, and the built-in font
// removes the file.

#include <string>

namespace platform {

// The state file in the state folder; empty when there is no state folder.
std::string InstalledFontPath();

// At start: the adapter takes the installed font, or its ROM font. Only a
// regular file of exactly one font is taken; nothing else is waited on.
void LoadInstalledFont();
// At the end: the font the run leaves installed is kept for the next run.
// Empty when it was kept (or nothing had to be), else a line that says why not.
std::string SaveInstalledFont();

}  // namespace platform
