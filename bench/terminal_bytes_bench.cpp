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
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "fontfile/psf_font.h"
#include "platform/machine/vga.h"
#include "platform/terminal/terminal_output.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// A PSF font of 256 glyphs of 8 x height, each its own.
std::string PsfFont(int height) {
  fontfile::BitmapFont font = fontfile::BlankFont(8, height, 256);
  for (size_t at = 0; at < font.bits.size(); ++at) font.bits[at] = static_cast<uint8_t>(at * 37 / 5);
  return fontfile::WritePsf(font, 1);
}

// The file to open in the sandbox: a fresh font file where height is 16,
// else a PSF font of that height, written there.
std::string FontFile(const testing_support::Sandbox& sandbox, int height) {
  if (height == 16) return "BENCH.FNT";
  sandbox.Write("BENCH.PSF", PsfFont(height));
  return "BENCH.PSF";
}

// The editor on a fresh font file (or, for a height other than 16, a PSF font
// of that height), in a scratch folder, on a pseudo-terminal of 80 x 25.
class EditorOnTerminal {
 public:
  explicit EditorOnTerminal(int height = 16)
      : program_({testing_support::TulkaPath().string(), FontFile(sandbox_, height)},
                 testing_support::TerminalEnvironment(sandbox_.StateDir()), sandbox_.Dir(),
                 {.columns = 80, .rows = 25}) {}

  void Send(std::string_view bytes) { program_.Send(bytes); }
  void Redraw() { program_.Signal(SIGWINCH); }
  // Whether the editor still runs (it ends at once on a file it cannot open).
  bool Running() const { return program_.Running(); }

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
      char chunk[8192];
      const long n = program_.Read(chunk, sizeof chunk, wait);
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
  testing_support::Sandbox sandbox_;
  testing_support::PtyProgram program_;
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
