#pragma once
// A real adapter keeps its font after a program ends. The emulated one keeps
// its character generator in a per-user state file: the font a run leaves
// installed is what the next run's screen shows, and the built-in font
// removes the file.

#include <string>

namespace platform {

// TULKA_STATE_DIR, else $XDG_STATE_HOME/tulka, else ~/.local/state/tulka.
std::string StateDirectory();
std::string InstalledFontPath();

// At start: the adapter takes the installed font, or its ROM font.
void LoadInstalledFont();
// At the end: the font the run leaves installed is kept for the next run.
void SaveInstalledFont();

}  // namespace platform
