// The window back-end: the emulated adapter shown in an SDL window as a VGA
// monitor shows text mode 3 (window_painter.h: the picture's place, sharp
// pixels, the GPU and CPU paths). Text and the cursor blink at the VGA's
// rates. Keys become BIOS scan/ASCII pairs; Alt+Enter toggles full screen;
// closing the window is a break from the keyboard. While the program waits,
// the process sleeps on SDL's event queue and wakes only for the next blink,
// and a wake draws only the cells that changed.

#include "platform/window/display_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/display/renderer.h"
#include "platform/dos/path_name.h"
#include "platform/dos/program.h"
#include "platform/dos/signals.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "platform/window/quiet_standard_error.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/sdl_library.h"
#include "platform/window/window_painter.h"

namespace platform {
namespace {

// Set when the process ends through exit() with a window still open, as
// Xlib's exit does when the display server goes away. SDL is not called
// after that: its connection is gone, a call on it would wait forever, and
// the system takes the window back with the process.
bool ending_without_close = false;

void NoteProcessEnd() { ending_without_close = true; }

// A VGA counts frames of 70 Hz: its cursor turns on or off every 8 frames,
// blinking text every 16 (a whole blink of the cursor in 16 frames, of text
// in 32). VGA-compatible chipsets document the cursor's default, e.g. the
// Intel 815 graphics controller's manual, register CR82: "83h is the VGA
// default", a cursor blink rate of 8 vertical syncs.
constexpr int64_t kCursorPhaseMicroseconds = 8 * 1'000'000 / 70;
constexpr int64_t kTextPhaseMicroseconds = 2 * kCursorPhaseMicroseconds;

// "tulka - FONT.FNT": the program and the font file it was given, every
// control byte of the name shown as its picture.
std::string WindowTitle() {
  std::string title = BaseName(ProgramPath());
  if (ParamCount() >= 1) title += " - " + BaseName(ParamPath(1));
  return ShowableUtf8(title);
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct BlinkPhases {
  bool text_on = true;
  bool cursor_on = true;
  friend bool operator==(const BlinkPhases&, const BlinkPhases&) = default;
};

// The columns of one text row to draw again, first to last; none when first > last.
struct ColumnSpan {
  int first = kScreenColumns;
  int last = -1;
  void Add(int column) {
    first = std::min(first, column);
    last = std::max(last, column);
  }
  bool Empty() const { return first > last; }
};
using ChangedCells = std::array<ColumnSpan, kScreenRows>;

void AddCell(ChangedCells& changed, int column, int row) {
  if (column < kScreenColumns && row < kScreenRows) changed[static_cast<size_t>(row)].Add(column);
}

// What the window shows, to tell which cells changed: cells (with the half
// of the font each comes from), glyphs, their height, cursor and blink phases.
class Shown {
 public:
  // The cells to draw again for the adapter in these phases; all of them
  // after a load into the character generator or a change of its height.
  ChangedCells Changes(const Vga& vga, BlinkPhases phases) const {
    ChangedCells changed;
    if (!valid_ || font_generation_ != vga.font_generation || glyph_height_ != vga.glyph_height) {
      changed.fill({0, kScreenColumns - 1});
      return changed;
    }
    const bool text_phase_changed = phases.text_on != phases_.text_on;
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
      const Cell& cell = vga.cells[static_cast<size_t>(i)];
      const bool blinks = (cell.attribute & 0x80) != 0;
      if (!(cell == cells_[static_cast<size_t>(i)]) || (text_phase_changed && blinks)) {
        AddCell(changed, i % kScreenColumns, i / kScreenColumns);
      }
    }
    const bool cursor_changed = cursor_start_ != vga.cursor_start || cursor_end_ != vga.cursor_end ||
                                cursor_column_ != vga.cursor_column || cursor_row_ != vga.cursor_row;
    if (cursor_changed) AddCell(changed, cursor_column_, cursor_row_);
    if (cursor_changed || (phases.cursor_on != phases_.cursor_on && vga.CursorVisible())) {
      AddCell(changed, vga.cursor_column, vga.cursor_row);
    }
    return changed;
  }

  void Remember(const Vga& vga, BlinkPhases phases) {
    valid_ = true;
    cells_ = vga.cells;
    font_generation_ = vga.font_generation;
    glyph_height_ = vga.glyph_height;
    cursor_start_ = vga.cursor_start;
    cursor_end_ = vga.cursor_end;
    cursor_column_ = vga.cursor_column;
    cursor_row_ = vga.cursor_row;
    phases_ = phases;
  }

 private:
  bool valid_ = false;
  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  uint32_t font_generation_ = 0;
  uint8_t glyph_height_ = 0;
  uint8_t cursor_start_ = 0, cursor_end_ = 0, cursor_column_ = 0, cursor_row_ = 0;
  BlinkPhases phases_;
};

// SDL's drivers that make windows no one sees. SDL falls back on them when
// no display answers (a stale DISPLAY), where the run would wait for keys
// that cannot come.
bool ShowsNothing(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

// Whether SDL_VIDEODRIVER (one name or a comma-separated list) names the driver.
bool NamedByUser(const std::string& driver) {
  std::string named = "," + GetEnvironment("SDL_VIDEODRIVER") + ",";
  std::transform(named.begin(), named.end(), named.begin(), [](unsigned char c) { return std::tolower(c); });
  return named.find("," + driver + ",") != std::string::npos;
}

// Whether the renderer draws on the CPU: SDL's own software renderer, or
// OpenGL through one of Mesa's software rasterizers (a display without a
// GPU, Xvfb), where a frame costs milliseconds of CPU.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (Sdl().GetRendererInfo(renderer, &info) != 0) return true;
  const std::string name = info.name != nullptr ? info.name : "";
  if (name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);  // glGetString
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(Sdl().GL_GetProcAddress("glGetString"));
  const unsigned char* gl_renderer = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (gl_renderer == nullptr) return false;
  const std::string rasterizer = reinterpret_cast<const char*>(gl_renderer);
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"}) {
    if (rasterizer.find(software) != std::string::npos) return true;
  }
  return false;
}

class WindowBackend final : public DisplayBackend {
 public:
  // Null, with SDL's video shut again, when no window can be made here.
  static std::unique_ptr<DisplayBackend> Open() {
    if (LoadSdl() == nullptr) return Refuse("SDL is not there: " + SdlMissing());
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the program's breaks
    Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    Sdl().SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window of a desktop program, not a game's: the compositor stays in charge.
    Sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    {
      const QuietStandardError quiet;  // the display servers SDL tries and does not find
      if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return Refuse(Sdl().GetError());
    }
    const std::string driver = Sdl().GetCurrentVideoDriver();
    if (ShowsNothing(driver) && !NamedByUser(driver)) {
      return Refuse("SDL found no display, only its " + driver + " video driver, which shows nothing");
    }
    auto backend = std::unique_ptr<WindowBackend>(new WindowBackend(AspectFromEnvironment()));
    if (!backend->CreateWindow()) {
      const std::string error = Sdl().GetError();
      backend.reset();
      return Refuse(error);
    }
    // The programs never use the mouse; its motion need not wake the wait.
    Sdl().EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    return backend;
  }

  ~WindowBackend() override { Close(); }

  void Begin(const Vga& vga) override {
    InstallSdlSpeaker();
    Sdl().StartTextInput();
    frame_height_ = FrameHeight(vga);
    const int scale = StartScale();
    Sdl().SetWindowSize(window_, WindowWidth(scale), WindowHeight(scale, aspect_, frame_height_));
    Sdl().SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    Sdl().ShowWindow(window_);
    // The smallest size reaches the window manager with the window it maps.
    SetMinimumSize();
    blink_epoch_ = NowMicroseconds();
    Present(vga);
  }

  void Present(const Vga& vga) override {
    const BlinkPhases phases = PhasesAt(NowMicroseconds());
    const ChangedCells changed = shown_.Changes(vga, phases);
    rects_.clear();
    const int cell_height = CellHeight(vga);
    for (int row = 0; row < kScreenRows; ++row) {
      const ColumnSpan& span = changed[static_cast<size_t>(row)];
      if (span.Empty()) continue;
      RenderRows(vga, frame_->data(), row, row, phases.text_on, phases.cursor_on);
      rects_.push_back({span.first * kCellWidth, row * cell_height, (span.last - span.first + 1) * kCellWidth,
                        cell_height});
    }
    shown_.Remember(vga, phases);
    if (border_ != vga.border) {
      border_ = vga.border;
      stale_ = true;
    }
    if (frame_height_ != FrameHeight(vga)) PictureHeightChanged(FrameHeight(vga));
    if (stale_ || !rects_.empty()) stale_ = !painter_->Show(*frame_, frame_height_, rects_, border_, stale_);
  }

  void WaitForKeys(const Vga& vga) override {
    while (true) {
      // Keys typed ahead stay in SDL's queue until the program reads up to
      // them, so a Ctrl+C typed after them comes after them.
      SDL_Event event;
      while (!KeyWaiting() && !BreakPending() && Sdl().PollEvent(&event) != 0) HandleEvent(event);
      if (KeyWaiting() || BreakPending()) return;
      Present(vga);
      WaitForEvent(MicrosecondsToNextBlink(vga));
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
      WaitForEvent(std::min(left, MicrosecondsToNextBlink(vga)));
    }
  }

  void End(const Vga&) override { Close(); }

 private:
  explicit WindowBackend(Aspect aspect) : aspect_(aspect) {}

  static std::unique_ptr<DisplayBackend> Refuse(const std::string& error) {
    // Asked for by name, the window's absence is worth a word (and ends the
    // run); under auto the run just goes on in the terminal.
    if (RequestedDisplay() == DisplayKind::kWindow) {
      const std::string message =
          "TULKA_DISPLAY=window: cannot open a window (" + ShowableUtf8(error) + ")\n";
      std::fputs(message.c_str(), stderr);
    }
    if (LoadSdl() != nullptr) {
      Sdl().QuitSubSystem(SDL_INIT_VIDEO);
      Sdl().Quit();  // nothing else of SDL runs before a back-end begins
    }
    return nullptr;
  }

  // The renderer where SDL_RENDER_DRIVER names one, the surface where
  // SDL_FRAMEBUFFER_ACCELERATION=0 asks for a window picture without a GPU;
  // else SDL's renderer is kept only where it draws on a GPU.
  bool CreateWindow() {
    // Registered after the back-end's owner, so it runs before its destructor.
    static const bool noted = std::atexit(NoteProcessEnd) == 0;
    static_cast<void>(noted);
    window_ = NewWindow();
    if (window_ == nullptr) return false;
    const bool renderer_named = !GetEnvironment("SDL_RENDER_DRIVER").empty();
    const std::string acceleration = GetEnvironment("SDL_FRAMEBUFFER_ACCELERATION");
    const bool surface_asked = acceleration == "0" || acceleration == "false";
    SDL_Renderer* renderer =
        surface_asked && !renderer_named ? nullptr : Sdl().CreateRenderer(window_, -1, 0);
    if (renderer != nullptr && (renderer_named || !DrawsOnTheCpu(renderer))) {
      painter_ = MakeRendererPainter(window_, renderer, aspect_);
      return painter_ != nullptr;
    }
    if (renderer != nullptr) {
      // The window now has OpenGL under it, and SDL would draw its surface
      // through that: a new window without.
      Sdl().DestroyRenderer(renderer);
      Sdl().DestroyWindow(window_);
      Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      window_ = NewWindow();
      if (window_ == nullptr) return false;
    }
    painter_ = MakeSurfacePainter(window_, aspect_);
    if (painter_ != nullptr) return true;
    // A video driver with no surface of its own (Wayland, KMS): the renderer
    // after all, even on the CPU.
    renderer = Sdl().CreateRenderer(window_, -1, 0);
    if (renderer != nullptr) painter_ = MakeRendererPainter(window_, renderer, aspect_);
    return painter_ != nullptr;
  }

  // Hidden, and as small as it can be before Begin knows the picture and
  // gives the window its size.
  SDL_Window* NewWindow() const {
    return Sdl().CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              WindowWidth(1), WindowHeight(1, aspect_, frame_height_),
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  }

  // The largest whole-number scale at which the window fits the desktop.
  int StartScale() const {
    SDL_Rect usable;
    if (Sdl().GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale = std::min(usable.w * 9 / 10 / WindowWidth(1),
                               usable.h * 9 / 10 / WindowHeight(1, aspect_, frame_height_));
    return std::max(1, scale);
  }

  // One scale of the picture; SDL makes a smaller window that large.
  void SetMinimumSize() {
    Sdl().SetWindowMinimumSize(window_, WindowWidth(1), WindowHeight(1, aspect_, frame_height_));
  }

  // A font of another height makes the picture taller or shorter. The window
  // keeps the size it has (the user's, or the full screen) and the picture
  // takes the largest scale that fits it, but never gets smaller than one
  // scale; the whole window is drawn again.
  void PictureHeightChanged(int frame_height) {
    frame_height_ = frame_height;
    SetMinimumSize();
    stale_ = true;
  }

  void Close() {
    if (window_ == nullptr) return;
    if (ending_without_close) {
      static_cast<void>(painter_.release());  // its textures went with the connection
      return;
    }
    RemoveSdlSpeaker();
    Sdl().StopTextInput();
    painter_.reset();
    Sdl().DestroyWindow(window_);
    window_ = nullptr;
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
    Sdl().Quit();
  }

  BlinkPhases PhasesAt(int64_t now) const {
    const int64_t since = now - blink_epoch_;
    return {(since / kTextPhaseMicroseconds) % 2 == 0, (since / kCursorPhaseMicroseconds) % 2 == 0};
  }

  // Until the next change of a phase that shows: the cursor's while it is
  // visible, else the text's (a wake that finds nothing blinking draws nothing).
  int64_t MicrosecondsToNextBlink(const Vga& vga) const {
    const int64_t phase = vga.CursorVisible() ? kCursorPhaseMicroseconds : kTextPhaseMicroseconds;
    return phase - (NowMicroseconds() - blink_epoch_) % phase;
  }

  void HandlePendingEvents() {
    SDL_Event event;
    while (Sdl().PollEvent(&event) != 0) HandleEvent(event);
  }

  // Sleeps until an event comes or the time is up. The time is never long:
  // a break that came as a signal is seen at the next wake.
  void WaitForEvent(int64_t microseconds) {
    const int milliseconds = static_cast<int>(std::max<int64_t>(1, (microseconds + 999) / 1000));
    SDL_Event event;
    if (Sdl().WaitEventTimeout(&event, milliseconds) != 0) HandleEvent(event);
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: CloseRequested(); break;
      case SDL_WINDOWEVENT: WindowEvent(event.window.event); break;
      case SDL_RENDER_TARGETS_RESET: stale_ = true; break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
          if (event.key.repeat == 0) ToggleFullScreen();
          break;
        }
        Deliver(keys_.Translate(event));
        break;
      case SDL_KEYUP:
      case SDL_TEXTINPUT: Deliver(keys_.Translate(event)); break;
      default: break;
    }
  }

  void WindowEvent(Uint8 what) {
    switch (what) {
      case SDL_WINDOWEVENT_CLOSE: CloseRequested(); break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED: stale_ = true; break;
      default: break;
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
    Sdl().HideWindow(window_);
  }

  void ToggleFullScreen() {
    const bool full = (Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    Sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Sdl().ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no pointer over a full screen
    stale_ = true;
  }

  Aspect aspect_;
  int frame_height_ = 0;  // the picture's lines, from Begin on
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPainter> painter_;
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
  std::vector<SDL_Rect> rects_;  // the frame's changed cells, row by row
  Shown shown_;
  int border_ = 0;
  bool stale_ = true;  // the whole window needs drawing again
  int64_t blink_epoch_ = 0;
  SdlKeyTranslator keys_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeWindowBackend() { return WindowBackend::Open(); }

}  // namespace platform
