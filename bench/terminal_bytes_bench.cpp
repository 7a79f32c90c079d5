// What the terminal back-end writes to the terminal: the editor run on a
// pseudo-terminal of 80 x 25, the bytes counted for its first screen, for
// arrow keys on the character table (and the time from each key to the first
// byte written), for one pixel flipped in the glyph editor; and, as the
// baseline, a full redraw of each of those screens (what a back-end that
// sends the whole screen every frame would write), with the time from the
// request to its first byte; for a glyph kept (the glyph editor's Enter back to
// the table) on the new 8x16 file and on a PSF font of 8x32, the bytes and
// the time to the first. Then the time the renderer takes for such frames.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "fontfile/psf_font.h"
#include "platform/machine/vga.h"
#include "platform/terminal/terminal_output.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A PSF font of 256 glyphs of 8 x height, each its own.
std::string PsfFont(int height) {
  fontfile::BitmapFont font = fontfile::BlankFont(8, height, 256);
  for (size_t at = 0; at < font.bits.size(); ++at) font.bits[at] = static_cast<uint8_t>(at * 37 / 5);
  return fontfile::WritePsf(font, 1);
}

// The editor on a fresh font file (or, for a height other than 16, a PSF font
// of that height), in a scratch folder, on a pseudo-terminal.
class EditorOnTerminal {
 public:
  explicit EditorOnTerminal(int height = 16) {
    std::string pattern = (fs::temp_directory_path() / "tulka-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    const std::string file = height == 16 ? "BENCH.FNT" : "BENCH.PSF";
    if (height != 16) std::ofstream(folder_ / file, std::ios::binary) << PsfFont(height);
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(126);
      setenv("TULKA_DISPLAY", "terminal", 1);
      setenv("TULKA_STATE_DIR", (folder_ / "state").c_str(), 1);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      for (const char* name :
           {"LC_ALL", "LC_CTYPE", "COLORTERM", "DISPLAY", "WAYLAND_DISPLAY", "TULKA_KEYS", "TULKA_DUMP"})
        unsetenv(name);
      const std::string program = std::string(TULKA_BINARY_DIR) + "/tulka";
      execl(program.c_str(), "tulka", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~EditorOnTerminal() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  EditorOnTerminal(const EditorOnTerminal&) = delete;
  EditorOnTerminal& operator=(const EditorOnTerminal&) = delete;

  void Send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write to the terminal");
    }
  }
  void Redraw() { kill(pid_, SIGWINCH); }
  // Whether the editor still runs (it ends at once on a file it cannot open).
  bool Running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  // The bytes of one answer to what was sent: everything until the terminal
  // has been quiet for a while.
  size_t BytesOfOneFrame(int quiet_milliseconds = 150) {
    return OneFrame(Clock::now(), quiet_milliseconds).bytes;
  }

  struct Answer {
    size_t bytes = 0;
    double milliseconds_to_first_byte = 0;
  };
  // The answer to what was sent at the given time.
  Answer OneFrame(Clock::time_point sent, int quiet_milliseconds = 150) {
    Answer answer;
    int wait = 5000;  // for the first byte
    while (true) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, wait) <= 0) return answer;
      char chunk[8192];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) return answer;
      if (answer.bytes == 0) {
        answer.milliseconds_to_first_byte =
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      }
      answer.bytes += static_cast<size_t>(n);
      wait = quiet_milliseconds;
    }
  }

 private:
  fs::path folder_;
  int master_ = -1;
  pid_t pid_ = -1;
};

template <typename T>
double Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return static_cast<double>(values[values.size() / 2]);
}

void BM_TerminalBytesOfTheEditor(benchmark::State& state) {
  for (auto _ : state) {
    EditorOnTerminal editor;
    // The start waits a moment for the terminal's answers (this one gives
    // none) before its first frame.
    state.counters["first_screen_bytes"] = static_cast<double>(editor.BytesOfOneFrame(1500));
    // Arrow keys over the table: each key's own frame, then the whole screen
    // redrawn (the back-end clears and redraws everything on SIGWINCH).
    std::vector<size_t> arrow_bytes, full_bytes;
    std::vector<double> arrow_ms, full_ms;
    for (const char* arrow :
         {"\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[D",
          "\x1b[D", "\x1b[D", "\x1b[A", "\x1b[A", "\x1b[C", "\x1b[B", "\x1b[D"}) {
      Clock::time_point sent = Clock::now();
      editor.Send(arrow);
      const EditorOnTerminal::Answer own = editor.OneFrame(sent);
      arrow_bytes.push_back(own.bytes);
      arrow_ms.push_back(own.milliseconds_to_first_byte);
      sent = Clock::now();
      editor.Redraw();
      const EditorOnTerminal::Answer full = editor.OneFrame(sent);
      full_bytes.push_back(full.bytes);
      full_ms.push_back(full.milliseconds_to_first_byte);
    }
    state.counters["arrow_key_bytes_median"] = Median(arrow_bytes);
    state.counters["arrow_key_to_write_ms_median"] = Median(arrow_ms);
    state.counters["full_frame_bytes_median"] = Median(full_bytes);
    state.counters["full_frame_to_write_ms_median"] = Median(full_ms);
    editor.Send("\r");  // into the glyph editor
    editor.BytesOfOneFrame();
    editor.Send(" ");  // one pixel flipped
    state.counters["pixel_bytes"] = static_cast<double>(editor.BytesOfOneFrame());
    editor.Redraw();
    state.counters["pixel_full_frame_bytes"] = static_cast<double>(editor.BytesOfOneFrame());
  }
}
BENCHMARK(BM_TerminalBytesOfTheEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

// A glyph kept, again and again: Enter into the glyph editor, a pixel
// flipped, and the Enter back to the table counted.
void BM_TerminalKeptGlyph(benchmark::State& state, int height) {
  for (auto _ : state) {
    EditorOnTerminal editor(height);
    state.counters["first_screen_bytes"] = static_cast<double>(editor.BytesOfOneFrame(1500));
    if (!editor.Running()) {
      state.SkipWithError("the editor does not open the PSF font");
      break;
    }
    std::vector<size_t> bytes;
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
      for (const char* uncounted : {"\r", " "}) {
        editor.Send(uncounted);
        editor.BytesOfOneFrame();
      }
      const Clock::time_point sent = Clock::now();
      editor.Send("\r");
      const EditorOnTerminal::Answer kept = editor.OneFrame(sent);
      bytes.push_back(kept.bytes);
      ms.push_back(kept.milliseconds_to_first_byte);
    }
    state.counters["kept_glyph_bytes_median"] = Median(bytes);
    state.counters["kept_glyph_to_write_ms_median"] = Median(ms);
  }
}
BENCHMARK_CAPTURE(BM_TerminalKeptGlyph, font_8x16, 16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalKeptGlyph, font_8x32, 32)->Iterations(1)->Unit(benchmark::kMillisecond);

// A busy screen: every character in many attributes.
std::unique_ptr<platform::Vga> BusyScreen() {
  auto vga = std::make_unique<platform::Vga>();
  for (size_t i = 0; i < vga->cells.size(); ++i) {
    vga->cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(0x10 + (i / 7) % 0x70)};
  }
  vga->cursor_start = 0x20;
  return vga;
}

void BM_RendererFullFrame(benchmark::State& state) {
  auto vga = BusyScreen();
  platform::TerminalScreen screen(platform::TerminalCapabilities{});
  size_t bytes = 0;
  for (auto _ : state) {
    screen.Resize(80, 25);
    bytes = screen.Frame(*vga).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RendererFullFrame);

void BM_RendererTwoChangedCells(benchmark::State& state) {
  auto vga = BusyScreen();
  platform::TerminalScreen screen(platform::TerminalCapabilities{});
  screen.Resize(80, 25);
  screen.Frame(*vga);
  size_t bytes = 0;
  uint8_t toggle = 0;
  for (auto _ : state) {
    toggle ^= 1;
    vga->At(10, 21).attribute = static_cast<uint8_t>(toggle != 0 ? 0x5F : 0x1E);
    vga->At(11, 21).attribute = static_cast<uint8_t>(toggle != 0 ? 0x1E : 0x5F);
    bytes = screen.Frame(*vga).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RendererTwoChangedCells);

}  // namespace
