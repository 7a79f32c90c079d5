// The window back-end: the emulated adapter shown in an SDL window as a VGA
// monitor shows text mode 3. The renderer's 720 x 400 picture, scaled by a
// whole number to fit (sharp pixels), sits in a margin of the border colour;
// TULKA_ASPECT=4:3 stretches it to the shape of a 4:3 monitor instead. Text
// and the cursor blink at the VGA's rate. Keys become BIOS scan/ASCII pairs;
// Alt+Enter toggles full screen; closing the window is a break from the
// keyboard. While the program waits, the process sleeps on SDL's event queue
// and wakes only for the next blink.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/machine/keyboard.h"
#include "platform/dos/program.h"
#include "platform/display/renderer.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_keys.h"
#include "platform/dos/signals.h"
#include "platform/machine/vga.h"

namespace platform {
namespace {

// The overscan a VGA monitor shows around the picture, in dots.
constexpr int kBorderDots = 8;
// Blinking text and the cursor each change every 16 frames of 70 Hz.
constexpr int64_t kBlinkPhaseMicroseconds = 16 * 1'000'000 / 70;

enum class Aspect { kSquareDots, kFourThree };

Aspect AspectFromEnvironment() {
  return GetEnvironment("TULKA_ASPECT") == "4:3" ? Aspect::kFourThree : Aspect::kSquareDots;
}

// The picture's height on a monitor of this aspect, in the picture's own
// width of 720.
int PictureHeight(Aspect aspect) { return aspect == Aspect::kFourThree ? kFrameWidth * 3 / 4 : kFrameHeight; }

// A new window: the picture at a whole-number scale in a margin of the
// border colour, at least at its own size.
int WindowWidth(int scale) { return (kFrameWidth + 2 * kBorderDots) * scale; }
int WindowHeight(int scale, Aspect aspect) { return (PictureHeight(aspect) + 2 * kBorderDots) * scale; }

// Where the picture goes on a drawable of this size: the largest whole-number
// scale that fits, centred, the rest of the drawable in the border colour (a
// full screen may leave little of it). A drawable smaller than the picture
// gets it shrunk to fit.
SDL_Rect PictureRect(int width, int height, Aspect aspect) {
  const int picture_height = PictureHeight(aspect);
  const int scale = std::min(width / kFrameWidth, height / picture_height);
  int w = kFrameWidth * scale;
  int h = picture_height * scale;
  if (scale == 0) {
    const double fit = std::min(static_cast<double>(width) / kFrameWidth, static_cast<double>(height) / picture_height);
    w = std::max(1, static_cast<int>(kFrameWidth * fit));
    h = std::max(1, static_cast<int>(picture_height * fit));
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// "tulka - FONT.FNT": the program and the font file it was given, every
// control byte of the name shown as its picture.
std::string WindowTitle() {
  std::string title = BaseName(ProgramPath());
  if (ParamCount() >= 1) title += " - " + BaseName(ParamPath(1));
  return ShowableUtf8(title);
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The text rows that must be drawn again, first to last; none when first > last.
struct RowSpan {
  int first = kScreenRows;
  int last = -1;
  void Add(int row) {
    first = std::min(first, row);
    last = std::max(last, row);
  }
  bool Empty() const { return first > last; }
};

bool RowBlinks(const Vga& vga, int row) {
  const auto begin = vga.cells.begin() + row * kScreenColumns;
  return std::any_of(begin, begin + kScreenColumns, [](const Cell& cell) { return (cell.attribute & 0x80) != 0; });
}

// What the window shows, to tell which rows changed: cells, glyphs, cursor
// and blink phase. Only those rows are sent to the texture again.
class Shown {
 public:
  RowSpan ChangedRows(const Vga& vga, bool blink_on) const {
    RowSpan span;
    if (!valid_ || font_generation_ != vga.font_generation) return {0, kScreenRows - 1};
    const bool phase_changed = blink_on != blink_on_;
    for (int row = 0; row < kScreenRows; ++row) {
      const auto offset = row * kScreenColumns;
      const bool same = std::equal(vga.cells.begin() + offset, vga.cells.begin() + offset + kScreenColumns,
                                   cells_.begin() + offset);
      if (!same || (phase_changed && RowBlinks(vga, row))) span.Add(row);
    }
    const bool cursor_moved = cursor_start_ != vga.cursor_start || cursor_end_ != vga.cursor_end ||
                              cursor_column_ != vga.cursor_column || cursor_row_ != vga.cursor_row;
    if (cursor_moved) span.Add(std::min<int>(cursor_row_, kScreenRows - 1));
    if (cursor_moved || (phase_changed && vga.CursorVisible())) {
      span.Add(std::min<int>(vga.cursor_row, kScreenRows - 1));
    }
    return span;
  }

  void Remember(const Vga& vga, bool blink_on) {
    valid_ = true;
    cells_ = vga.cells;
    font_generation_ = vga.font_generation;
    cursor_start_ = vga.cursor_start;
    cursor_end_ = vga.cursor_end;
    cursor_column_ = vga.cursor_column;
    cursor_row_ = vga.cursor_row;
    blink_on_ = blink_on;
  }

 private:
  bool valid_ = false;
  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  uint32_t font_generation_ = 0;
  uint8_t cursor_start_ = 0, cursor_end_ = 0, cursor_column_ = 0, cursor_row_ = 0;
  bool blink_on_ = false;
};

class WindowBackend final : public DisplayBackend {
 public:
  // Null, with SDL's video shut again, when no window can be made here.
  static std::unique_ptr<DisplayBackend> Open() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the program's breaks
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window of a desktop program, not a game's: the compositor stays in charge.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Refuse(SDL_GetError());
    auto backend = std::unique_ptr<WindowBackend>(new WindowBackend(AspectFromEnvironment()));
    if (!backend->CreateWindow()) {
      const std::string error = SDL_GetError();
      backend.reset();
      return Refuse(error);
    }
    // The programs never use the mouse; its motion need not wake the wait.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    return backend;
  }

  ~WindowBackend() override { Close(); }

  void Begin(const Vga& vga) override {
    InstallSdlSpeaker();
    SDL_StartTextInput();
    SDL_ShowWindow(window_);
    blink_epoch_ = NowMicroseconds();
    Present(vga);
  }

  void Present(const Vga& vga) override {
    const bool blink_on = BlinkOn(NowMicroseconds());
    const RowSpan rows = shown_.ChangedRows(vga, blink_on);
    if (!rows.Empty()) {
      RenderScreen(vga, frame_->data(), blink_on, blink_on);
      const SDL_Rect band{0, rows.first * kGlyphHeight, kFrameWidth, (rows.last - rows.first + 1) * kGlyphHeight};
      const uint32_t* first_pixel = frame_->data() + static_cast<size_t>(band.y) * kFrameWidth;
      SDL_UpdateTexture(frame_texture_, &band, first_pixel, kFrameWidth * static_cast<int>(sizeof(uint32_t)));
      stale_ = true;
    }
    shown_.Remember(vga, blink_on);
    if (border_ != vga.border) {
      border_ = vga.border;
      stale_ = true;
    }
    if (stale_) Draw();
  }

  void WaitForKeys(const Vga& vga) override {
    while (true) {
      // Keys typed ahead stay in SDL's queue until the program reads up to
      // them, so a Ctrl+C typed after them comes after them.
      SDL_Event event;
      while (!KeyWaiting() && !BreakPending() && SDL_PollEvent(&event) != 0) HandleEvent(event);
      if (KeyWaiting() || BreakPending()) return;
      Present(vga);
      WaitForEvent(MicrosecondsToNextBlink());
    }
  }

  void Delay(const Vga& vga, int milliseconds) override {
    const int64_t deadline = NowMicroseconds() + int64_t{milliseconds} * 1000;
    while (true) {
      HandlePendingEvents();
      if (BreakPending()) return;
      Present(vga);
      const int64_t left = deadline - NowMicroseconds();
      if (left <= 0) return;
      WaitForEvent(std::min(left, MicrosecondsToNextBlink()));
    }
  }

  void End(const Vga&) override { Close(); }

 private:
  explicit WindowBackend(Aspect aspect) : aspect_(aspect) {}

  static std::unique_ptr<DisplayBackend> Refuse(const std::string& error) {
    // Asked for by name, the window's absence is worth a word; under auto the
    // run just goes on in the terminal.
    if (RequestedDisplay() == DisplayKind::kWindow) {
      const std::string message = "TULKA_DISPLAY=window: cannot open a window (" + ShowableUtf8(error) + ")\n";
      std::fputs(message.c_str(), stderr);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }

  bool CreateWindow() {
    const int scale = StartScale();
    window_ = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               WindowWidth(scale), WindowHeight(scale, aspect_),
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return false;
    SDL_SetWindowMinimumSize(window_, WindowWidth(1), WindowHeight(1, aspect_));
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return false;
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       kFrameWidth, kFrameHeight);
    if (frame_texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
    return true;
  }

  // The largest whole-number scale at which the window fits the desktop.
  int StartScale() const {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale = std::min(usable.w * 9 / 10 / WindowWidth(1), usable.h * 9 / 10 / WindowHeight(1, aspect_));
    return std::max(1, scale);
  }

  void Close() {
    if (window_ == nullptr) return;
    RemoveSdlSpeaker();
    SDL_StopTextInput();
    if (sharp_texture_ != nullptr) SDL_DestroyTexture(sharp_texture_);
    if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    sharp_texture_ = frame_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool BlinkOn(int64_t now) const { return ((now - blink_epoch_) / kBlinkPhaseMicroseconds) % 2 == 0; }

  int64_t MicrosecondsToNextBlink() const {
    const int64_t into_phase = (NowMicroseconds() - blink_epoch_) % kBlinkPhaseMicroseconds;
    return kBlinkPhaseMicroseconds - into_phase;
  }

  void HandlePendingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  }

  // Sleeps until an event comes or the time is up. The time is never long:
  // a break that came as a signal is seen at the next wake.
  void WaitForEvent(int64_t microseconds) {
    const int milliseconds = static_cast<int>(std::max<int64_t>(1, (microseconds + 999) / 1000));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds) != 0) HandleEvent(event);
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        CloseRequested();
        break;
      case SDL_WINDOWEVENT:
        WindowEvent(event.window.event);
        break;
      case SDL_RENDER_TARGETS_RESET:
        stale_ = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
          if (event.key.repeat == 0) ToggleFullScreen();
          break;
        }
        Deliver(keys_.Translate(event));
        break;
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
        Deliver(keys_.Translate(event));
        break;
      default:
        break;
    }
  }

  void WindowEvent(Uint8 what) {
    switch (what) {
      case SDL_WINDOWEVENT_CLOSE:
        CloseRequested();
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        stale_ = true;
        break;
      default:
        break;
    }
  }

  static void Deliver(const SdlKeyResult& result) {
    for (const KeyPress& key : result.keys) PushKey(key);
    if (result.break_pressed) RaiseBreak();
  }

  // Closing the window ends the run as a break from the keyboard; it goes out
  // of sight at once while the run ends.
  void CloseRequested() {
    RaiseBreak();
    SDL_HideWindow(window_);
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no pointer over a full screen
    stale_ = true;
  }

  // The border colour everywhere, the picture on it.
  void Draw() {
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const uint32_t border = VgaPaletteColour(border_);
    SDL_SetRenderDrawColor(renderer_, (border >> 16) & 0xFF, (border >> 8) & 0xFF, border & 0xFF, 0xFF);
    SDL_RenderClear(renderer_);
    const SDL_Rect picture = PictureRect(width, height, aspect_);
    SDL_RenderCopy(renderer_, PictureTexture(picture), nullptr, &picture);
    SDL_RenderPresent(renderer_);
    stale_ = false;
  }

  // The texture to stretch onto the picture's place. At a whole-number scale
  // that is the frame itself, drawn with sharp pixels. At any other size the
  // frame is first enlarged by whole numbers to just above that size, then
  // smoothed down to it: sharp pixels of even size, only their edges blended.
  SDL_Texture* PictureTexture(const SDL_Rect& picture) {
    const bool whole = picture.w % kFrameWidth == 0 && picture.h % kFrameHeight == 0;
    if (whole || !SDL_RenderTargetSupported(renderer_)) return frame_texture_;
    const int width = kFrameWidth * ((picture.w + kFrameWidth - 1) / kFrameWidth);
    const int height = kFrameHeight * ((picture.h + kFrameHeight - 1) / kFrameHeight);
    if (!SharpTextureOfSize(width, height)) return frame_texture_;
    SDL_SetRenderTarget(renderer_, sharp_texture_);
    SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return sharp_texture_;
  }

  bool SharpTextureOfSize(int width, int height) {
    if (sharp_texture_ != nullptr && sharp_width_ == width && sharp_height_ == height) return true;
    if (sharp_texture_ != nullptr) SDL_DestroyTexture(sharp_texture_);
    sharp_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (sharp_texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
    sharp_width_ = width;
    sharp_height_ = height;
    return true;
  }

  Aspect aspect_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;
  SDL_Texture* sharp_texture_ = nullptr;
  int sharp_width_ = 0;
  int sharp_height_ = 0;
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
  Shown shown_;
  uint8_t border_ = 0;
  bool stale_ = true;  // the window needs drawing again
  int64_t blink_epoch_ = 0;
  SdlKeyTranslator keys_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeWindowBackend() { return WindowBackend::Open(); }

}  // namespace platform
