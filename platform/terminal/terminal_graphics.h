#pragma once
// The terminal back-end's pixels: asks the terminal which graphics protocol it
// has, and while the picture fits, draws each frame as pixels (and, where
// GraphicsScreen::TextUnderneath, the cells as text under them too, for copy
// and paste and screen readers); else, and until
// the terminal has answered, the text drawing of TerminalScreen. Blinking
// text and the cursor change at the window's rates while they are on screen.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/vga.h"
#include "platform/terminal/graphics_probe.h"
#include "platform/terminal/graphics_screen.h"
#include "platform/terminal/terminal_output.h"

namespace platform {

class TerminalGraphics {
 public:
  using Clock = std::chrono::steady_clock;

  // choice: GraphicsChoiceFor the environment.
  explicit TerminalGraphics(GraphicsChoice choice);

  // The questions to send before the device attributes (empty: none), and
  // from now on, text until the answer.
  std::string Ask();
  bool Asking() const { return !Query().empty(); }
  // Takes an answer to the questions at the front of bytes (see GraphicsProbe).
  size_t Take(std::string_view bytes, bool& waiting) { return probe_.Take(bytes, waiting); }
  // The device attributes answered: the protocol is known.
  void Answered();
  // No answer came in time (at the start, or to a later check): text, unless
  // TULKA_GRAPHICS named a protocol. The pictures shown go with the next frame.
  void Unanswered();
  // Whether the protocol comes from the terminal's answers, not from
  // TULKA_GRAPHICS (which needs none).
  bool ByAnswer() const { return !probe_.Forced(); }

  // The terminal's size in cells, and in pixels where it says (0 where not).
  void Resize(int columns, int rows, int width_pixels, int height_pixels);
  // Forgets what the terminal shows.
  void Invalidate();

  // The bytes of one frame: pixels while the picture fits, else text through
  // screen, which is invalidated at each change between the two.
  std::string Frame(const Vga& vga, TerminalScreen& screen);
  // After a frame is written: work for the frames to come (see
  // GraphicsScreen::Prepare). Writes nothing.
  void Prepare();
  // Whether the last frame was pixels (the picture fits, whatever the text's
  // 80 x 25 cells would need).
  bool DrawingPixels() const { return drawing_pixels_; }
  // Milliseconds until the picture's blinking changes, -1 when nothing on the
  // screen blinks or the screen is text.
  int MillisecondsToNextBlink(const Vga& vga) const;
  // What removes the pictures from the terminal; empty when none is shown.
  std::string Remove();
  // The same, prepared for the restore of a dying process.
  std::string RemoveSequence() const;

 private:
  std::string Query() const { return probe_.Query(); }
  int64_t MicrosecondsSinceStart() const;
  void Rebuild();

  GraphicsProbe probe_;
  GraphicsProtocol protocol_ = GraphicsProtocol::kNone;
  std::unique_ptr<GraphicsScreen> screen_;
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  CellPixels window_cell_;  // from the terminal's size in pixels
  bool drawing_pixels_ = false;
  std::string removal_;  // what takes away the pictures of a protocol given up
  Clock::time_point epoch_ = Clock::now();
};

}  // namespace platform
