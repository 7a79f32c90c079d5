#pragma once
// Which graphics protocol the terminal has, asked at start: kitty's graphics
// query (a=q with a one-dot image) and the cell size (CSI 16 t), both before
// the primary device attributes that every terminal answers. Answers: kitty's
// OK means kitty graphics; a 4 among the device attributes means sixel.
// TULKA_GRAPHICS = auto (default), sixel, kitty or off overrides the answers;
// inside tmux or screen, which answer for themselves and pass no images on
// unchanged, nothing is asked and the screen stays text. The terminal's name
// (XTVERSION, CSI > q) and type (the secondary device attributes, asked with
// the primary ones) tell the sixel terminals that keep every image (foot,
// mlterm) from xterm and the rest, which are taken to keep xterm's 16.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/graphics_screen.h"

namespace platform {

enum class GraphicsChoice : uint8_t { kAuto, kSixel, kKitty, kOff };

// The choice of TULKA_GRAPHICS; kOff inside tmux or screen (TERM, TMUX, STY).
GraphicsChoice GraphicsChoiceFor(std::string_view setting, std::string_view term, bool in_tmux,
                                 bool in_screen);

// The line that says a protocol TULKA_GRAPHICS named was not used, inside
// tmux or screen; empty otherwise.
std::string GraphicsChoiceNote(std::string_view setting, std::string_view term, bool in_tmux, bool in_screen);

// What the terminal answered so far.
class GraphicsProbe {
 public:
  explicit GraphicsProbe(GraphicsChoice choice) : choice_(choice) {}

  // The questions to send before the device attributes; empty when there is
  // nothing to ask.
  std::string Query() const;
  // Consumes an answer to Query() at the front of bytes: the count of bytes
  // it took, 0 when bytes do not start with one. Sets waiting when bytes hold
  // only the start of one and more are needed. A device attributes answer is
  // looked at (for the 4) but left for the key decoder.
  size_t Take(std::string_view bytes, bool& waiting);
  // The protocol once the device attributes have answered.
  GraphicsProtocol Protocol() const;
  // Whether TULKA_GRAPHICS named the protocol, so no answer is needed.
  bool Forced() const { return choice_ == GraphicsChoice::kSixel || choice_ == GraphicsChoice::kKitty; }
  // What the sixel terminal keeps of its images.
  SixelImages SixelImagesKept() const;
  // What the sixel terminal shows in an image's unset dots.
  SixelHoles SixelHolesShown() const;
  // The cell size the terminal reported (0 where it did not).
  CellPixels ReportedCell() const { return reported_cell_; }
  // Forgets the answers, for asking again.
  void Reset();

 private:
  GraphicsChoice choice_;
  bool kitty_ok_ = false;
  bool sixel_ = false;
  std::string name_;        // the answer to XTVERSION
  int terminal_type_ = -1;  // the first number of the secondary device attributes
  CellPixels reported_cell_;
};

}  // namespace platform
