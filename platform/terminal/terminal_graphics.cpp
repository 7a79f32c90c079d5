#include "platform/terminal/terminal_graphics.h"

#include "platform/terminal/kitty_graphics.h"

namespace platform {

TerminalGraphics::TerminalGraphics(GraphicsChoice choice) : probe_(choice) {}

std::string TerminalGraphics::Ask() {
  probe_.Reset();
  protocol_ = GraphicsProtocol::kNone;
  Rebuild();
  return Query();
}

void TerminalGraphics::Answered() {
  protocol_ = probe_.Protocol();
  Rebuild();
}

void TerminalGraphics::Unanswered() {
  if (probe_.Forced()) Answered();
}

void TerminalGraphics::Resize(int columns, int rows, int width_pixels, int height_pixels) {
  columns_ = columns;
  rows_ = rows;
  window_cell_ = {};
  if (columns > 0 && rows > 0 && width_pixels > 0 && height_pixels > 0) {
    // Integer division also takes off a border of a few pixels (xterm counts
    // its 2-pixel border in the size).
    window_cell_ = {width_pixels / columns, height_pixels / rows};
  }
  Rebuild();
}

void TerminalGraphics::Rebuild() {
  if (protocol_ == GraphicsProtocol::kNone) {
    screen_.reset();
    return;
  }
  if (!screen_ || screen_->protocol() != protocol_) screen_ = std::make_unique<GraphicsScreen>(protocol_);
  const CellPixels cell = window_cell_.width > 0 ? window_cell_ : probe_.ReportedCell();
  screen_->Resize(columns_, rows_, cell);
}

void TerminalGraphics::Invalidate() {
  if (screen_) screen_->Invalidate();
}

std::string TerminalGraphics::Frame(const Vga& vga, TerminalScreen& screen) {
  const bool pixels = screen_ && screen_->Fits();
  std::string out;
  if (pixels != drawing_pixels_) {
    if (drawing_pixels_) out += Remove();
    drawing_pixels_ = pixels;
    screen.Invalidate();
    if (screen_) screen_->Invalidate();
  }
  if (!pixels) return out + screen.Frame(vga);
  const bool text_underneath = screen_->TextUnderneath();
  screen.set_cursor_shown(!text_underneath);
  if (text_underneath) out += screen.Frame(vga);
  const bool blink_on = BlinkOn(Clock::now());
  out += screen_->Frame(vga, blink_on, blink_on);
  return out;
}

bool TerminalGraphics::BlinkOn(Clock::time_point now) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - epoch_).count();
  return (elapsed / kBlinkPhaseMilliseconds) % 2 == 0;
}

int TerminalGraphics::MillisecondsToNextBlink(const Vga& vga) const {
  if (!drawing_pixels_ || !GraphicsScreen::Animates(vga)) return -1;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
  return static_cast<int>(kBlinkPhaseMilliseconds - elapsed % kBlinkPhaseMilliseconds) + 1;
}

std::string TerminalGraphics::Remove() {
  if (!drawing_pixels_ || !screen_) return {};
  drawing_pixels_ = false;
  return screen_->Remove();
}

std::string TerminalGraphics::RemoveSequence() const {
  if (protocol_ == GraphicsProtocol::kKitty) return KittyDeleteAll();
  return protocol_ == GraphicsProtocol::kSixel ? "\x1b[2J" : "";
}

}  // namespace platform
