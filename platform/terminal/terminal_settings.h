#pragma once
// What the terminal back-end takes from the environment, read once at its
// start: the terminal's name and colours, the multiplexers it may run inside,
// the graphics protocol asked for, and the locale that names the character
// set. A variable set to the empty string counts as unset, as POSIX has it
// for the locale variables.

#include <string>

namespace platform {

struct TerminalSettings {
  std::string term;       // TERM
  std::string colorterm;  // COLORTERM: truecolor or 24bit where the terminal has 24-bit colours
  std::string sty;        // STY: GNU screen's session name, set inside screen
  bool in_tmux = false;   // TMUX is set
  std::string graphics;   // TULKA_GRAPHICS: auto, sixel, kitty or off
  std::string locale;     // the first of LC_ALL, LC_CTYPE and LANG that is set

  bool InScreen() const { return !sty.empty(); }
};

TerminalSettings ReadTerminalSettings();

}  // namespace platform
