#include "platform/terminal/terminal_graphics.h"

#include "platform/terminal/kitty_graphics.h"

namespace platform {
namespace {

// As the window shows them: the cursor turns on or off every 8 frames of
// 70 Hz, blinking text every 16.
constexpr int64_t kCursorPhaseMicroseconds = 8 * 1'000'000 / 70;
constexpr int64_t kTextPhaseMicroseconds = 2 * kCursorPhaseMicroseconds;

}  // namespace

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
  if (probe_.Forced()) {
    Answered();
    return;
  }
  if (drawing_pixels_ && screen_) removal_ = screen_->Remove();
  protocol_ = GraphicsProtocol::kNone;
  Rebuild();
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
  const SixelImages kept = probe_.SixelImagesKept();
  const SixelHoles holes = probe_.SixelHolesShown();
  if (!screen_ || screen_->protocol() != protocol_ || screen_->sixel_images_kept() != kept ||
      screen_->sixel_holes() != holes) {
    screen_ = std::make_unique<GraphicsScreen>(protocol_, kept, holes);
  }
  const CellPixels cell = window_cell_.width > 0 ? window_cell_ : probe_.ReportedCell();
  screen_->Resize(columns_, rows_, cell);
}

void TerminalGraphics::Invalidate() {
  if (screen_) screen_->Invalidate();
}

std::string TerminalGraphics::Frame(const Vga& vga, TerminalScreen& screen) {
  if (screen_) screen_->Follow(vga);
  const bool pixels = screen_ && screen_->Fits();
  std::string out = std::move(removal_);
  removal_.clear();
  if (pixels != drawing_pixels_) {
    if (drawing_pixels_) out += Remove();
    drawing_pixels_ = pixels;
    screen.Invalidate();
    if (screen_) screen_->Invalidate();
  }
  if (!pixels) {
    screen.set_cursor_shown(true);  // the text's own cursor again
    return out + screen.Frame(vga);
  }
  const bool text_underneath = screen_->TextUnderneath();
  screen.set_cursor_shown(!text_underneath);
  if (text_underneath) out += screen.Frame(vga);
  const int64_t since = MicrosecondsSinceStart();
  const std::string picture = screen_->Frame(vga, (since / kTextPhaseMicroseconds) % 2 == 0,
                                             (since / kCursorPhaseMicroseconds) % 2 == 0);
  // The picture's images are placed with the cursor, where the text's next
  // relative moves would start from.
  if (!picture.empty()) screen.CursorMoved();
  return out + picture;
}

void TerminalGraphics::Prepare() {
  if (drawing_pixels_ && screen_) screen_->Prepare();
}

int64_t TerminalGraphics::MicrosecondsSinceStart() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch_).count();
}

int TerminalGraphics::MillisecondsToNextBlink(const Vga& vga) const {
  if (!drawing_pixels_ || !GraphicsScreen::Animates(vga)) return -1;
  // The cursor's phase while it shows, else the text's (a wake that finds
  // nothing blinking sends nothing).
  const int64_t phase = vga.CursorVisible() ? kCursorPhaseMicroseconds : kTextPhaseMicroseconds;
  return static_cast<int>((phase - MicrosecondsSinceStart() % phase + 999) / 1000);
}

std::string TerminalGraphics::Remove() {
  if (!drawing_pixels_ || !screen_) return {};
  drawing_pixels_ = false;
  return screen_->Remove();
}

std::string TerminalGraphics::RemoveSequence() const {
  if (protocol_ == GraphicsProtocol::kKitty) return KittyDeleteAll();
  return protocol_ == GraphicsProtocol::kSixel ? std::string(kSixelRemoval) : "";
}

}  // namespace platform
