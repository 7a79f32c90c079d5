// What the terminal back-end sends as pixels: the editor on a pseudo-terminal
// that answers as a sixel terminal (cells of 9 x 16 and xterm's 6 x 13) or as
// kitty, pinned to one core. Counted: the first frame's bytes; the bytes
// (median, mean, largest) and key-to-last-byte time (median, 99th percentile,
// slowest) of 101 arrow keys on the character table and of 101 pixels flipped
// in the glyph editor, with the program's own time on the core for each key
// (median, largest), which other load on the machine does not lengthen; the
// bytes written while idle; a glyph kept (the glyph editor's Enter back to the
// table) on the new 8x16 file and on a PSF font of 8x32. Then the frame
// planner's own time for one changed cell, and for a kept glyph at 16 and 32
// lines, in this process.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "fontfile/psf_font.h"
#include "platform/machine/vga.h"
#include "platform/terminal/graphics_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Answering {
  int columns;
  int rows;
  int cell_width;
  int cell_height;
  bool kitty;
};

// 256 glyphs of 8 x height, each its own.
fontfile::BitmapFont MadeFont(int height) {
  fontfile::BitmapFont font = fontfile::BlankFont(8, height, 256);
  for (size_t at = 0; at < font.bits.size(); ++at) font.bits[at] = static_cast<uint8_t>(at * 37 / 5);
  return font;
}

// The file to open in the sandbox: a new native font file where height is
// 16, else a PSF font of that height, written there.
std::string FontFile(const testing_support::Sandbox& sandbox, int height) {
  if (height == 16) return "BENCH.FNT";
  sandbox.Write("BENCH.PSF", fontfile::WritePsf(MadeFont(height), 1));
  return "BENCH.PSF";
}

// The program's start in the child: pinned to the first core, then the editor.
std::function<void()> PinnedEditor(const testing_support::Sandbox& sandbox, const std::string& file) {
  return [command = std::vector<std::string>{testing_support::TulkaPath().string(), file},
          env = testing_support::TerminalEnvironment(sandbox.StateDir()), cwd = sandbox.Dir()] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    testing_support::ExecProgram(command, env, cwd);
  };
}

// The editor on a font file (a new native one where height is 16, else a PSF
// font of that height), on a pseudo-terminal that answers its questions as a
// graphics terminal does.
class EditorOnGraphicsTerminal {
 public:
  explicit EditorOnGraphicsTerminal(const Answering& terminal, int height = 16)
      : terminal_(terminal),
        program_(PinnedEditor(sandbox_, FontFile(sandbox_, height)), {.columns = terminal.columns,
                                                                      .rows = terminal.rows,
                                                                      .cell_width = terminal.cell_width,
                                                                      .cell_height = terminal.cell_height}) {}

  struct Answer {
    size_t bytes = 0;
    double milliseconds = 0;      // from the key to the last byte
    double cpu_milliseconds = 0;  // the program's time on the core meanwhile
  };

  // Sends the key and reads the answer: everything until the terminal has
  // been quiet for quiet_ms.
  Answer Key(std::string_view key, int quiet_ms = 100) {
    const double cpu_before = CpuMilliseconds();
    const Clock::time_point sent = Clock::now();
    program_.Send(key);
    Answer answer;
    Clock::time_point last = sent;
    int wait = 5000;  // for the first byte
    while (true) {
      char chunk[65536];
      const long n = program_.Read(chunk, sizeof chunk, wait);
      if (n <= 0) break;
      last = Clock::now();
      answer.bytes += static_cast<size_t>(n);
      AnswerQuestions({chunk, static_cast<size_t>(n)});
      wait = quiet_ms;
    }
    answer.milliseconds = std::chrono::duration<double, std::milli>(last - sent).count();
    answer.cpu_milliseconds = CpuMilliseconds() - cpu_before;
    return answer;
  }

  // Whether the editor still runs (it ends at once on a file it cannot open).
  bool Running() const { return program_.Running(); }

  // The bytes written over a while with no key.
  size_t Idle(int milliseconds) {
    size_t bytes = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      char chunk[65536];
      const long n = program_.Read(chunk, sizeof chunk, 20);
      if (n == 0) continue;
      if (n < 0) break;
      bytes += static_cast<size_t>(n);
    }
    return bytes;
  }

 private:
  // The time the program has run on a core (the first field of its
  // schedstat, in nanoseconds): unlike the time to the last byte, other
  // processes on the core do not lengthen it.
  double CpuMilliseconds() const {
    std::ifstream stat("/proc/" + std::to_string(program_.pid()) + "/schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds / 1e6;
  }

  void AnswerQuestions(std::string_view bytes) {
    std::string answers;
    if (bytes.find("a=q,") != std::string_view::npos && terminal_.kitty) answers += "\x1b_Gi=31;OK\x1b\\";
    if (bytes.find("\x1b[c") != std::string_view::npos)
      answers += terminal_.kitty ? "\x1b[?62;22c" : "\x1b[?63;1;2;4;6;22c";
    program_.Send(answers);
  }

  Answering terminal_;
  testing_support::Sandbox sandbox_;
  testing_support::PtyProgram program_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The nearest-rank percentile.
double Percentile(std::vector<double> values, double percent) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

constexpr int kKeys = 101;

// The bytes and times of kKeys keys, the counters named after what: median,
// 99th percentile and slowest time, median and largest bytes. The keys before
// each, answered, are not counted.
void CountKeys(benchmark::State& state, EditorOnGraphicsTerminal& editor, const std::string& what,
               const std::function<std::string(int)>& key, const std::vector<std::string>& before = {}) {
  std::vector<double> bytes;
  std::vector<double> times;
  std::vector<double> cpu;
  for (int i = 0; i < kKeys; ++i) {
    for (const std::string& uncounted : before) editor.Key(uncounted);
    const auto answer = editor.Key(key(i));
    bytes.push_back(static_cast<double>(answer.bytes));
    times.push_back(answer.milliseconds);
    cpu.push_back(answer.cpu_milliseconds);
  }
  state.counters[what + "_bytes_median"] = Median(bytes);
  state.counters[what + "_bytes_max"] = *std::max_element(bytes.begin(), bytes.end());
  state.counters[what + "_bytes_mean"] =
      std::accumulate(bytes.begin(), bytes.end(), 0.0) / static_cast<double>(bytes.size());
  state.counters[what + "_ms_median"] = Median(times);
  state.counters[what + "_ms_p99"] = Percentile(times, 99);
  state.counters[what + "_ms_max"] = *std::max_element(times.begin(), times.end());
  state.counters[what + "_cpu_ms_median"] = Median(cpu);
  state.counters[what + "_cpu_ms_max"] = *std::max_element(cpu.begin(), cpu.end());
}

void BM_GraphicsBytesOfTheEditor(benchmark::State& state, Answering terminal) {
  for (auto _ : state) {
    EditorOnGraphicsTerminal editor(terminal);
    state.counters["first_frame_bytes"] = static_cast<double>(editor.Key("", 300).bytes);
    state.counters["idle_table_bytes_2s"] = static_cast<double>(editor.Idle(2000));
    // Right and Left on the table in turn.
    CountKeys(state, editor, "arrow_key", [](int i) { return i % 2 == 0 ? "\x1b[C" : "\x1b[D"; });
    editor.Key("\r");  // into the glyph editor
    state.counters["idle_glyph_editor_bytes_2s"] = static_cast<double>(editor.Idle(2000));
    CountKeys(state, editor, "pixel", [](int) { return " "; });  // the same pixel on, off, on...
  }
}
BENCHMARK_CAPTURE(BM_GraphicsBytesOfTheEditor, sixel_9x16, Answering{82, 27, 9, 16, false})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsBytesOfTheEditor, sixel_xterm_6x13, Answering{130, 34, 6, 13, false})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsBytesOfTheEditor, kitty_9x16, Answering{80, 25, 9, 16, true})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A glyph kept: Enter into the glyph editor, a pixel flipped, Enter back to
// the table, which shows the changed glyph; counted is the last Enter.
void BM_GraphicsKeptGlyph(benchmark::State& state, Answering terminal, int height) {
  for (auto _ : state) {
    EditorOnGraphicsTerminal editor(terminal, height);
    state.counters["first_frame_bytes"] = static_cast<double>(editor.Key("", 300).bytes);
    if (!editor.Running()) {
      state.SkipWithError("the editor does not open the PSF font");
      break;
    }
    CountKeys(state, editor, "kept_glyph", [](int) { return "\r"; }, {"\r", " "});
  }
}
BENCHMARK_CAPTURE(BM_GraphicsKeptGlyph, sixel_9x16_font_8x16, Answering{82, 52, 9, 16, false}, 16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsKeptGlyph, sixel_9x16_font_8x32, Answering{82, 52, 9, 16, false}, 32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsKeptGlyph, kitty_9x16_font_8x16, Answering{80, 50, 9, 16, true}, 16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsKeptGlyph, kitty_9x16_font_8x32, Answering{80, 50, 9, 16, true}, 32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A screen of all 256 codes in many colours, in the ROM font or one of
// another height.
std::unique_ptr<platform::Vga> BusyScreen(int height = 16) {
  auto vga = std::make_unique<platform::Vga>();
  if (height == 16) {
    platform::StoreFont(*vga, platform::RomFont());
  } else {
    platform::StoreFont(*vga, MadeFont(height).bits.data(), 256, height);
  }
  for (size_t i = 0; i < vga->cells.size(); ++i) {
    vga->cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(0x10 + (i / 7) % 0x70)};
  }
  vga->cursor_start = 0x20;
  return vga;
}

void BM_GraphicsFrameOneChangedCell(benchmark::State& state, platform::GraphicsProtocol protocol) {
  auto vga = BusyScreen();
  platform::GraphicsScreen screen(protocol);
  screen.Resize(82, 27, {9, 16});
  screen.Frame(*vga, true, true);
  size_t bytes = 0;
  uint8_t toggle = 0;
  for (auto _ : state) {
    toggle ^= 1;
    vga->At(10, 21).character = static_cast<uint8_t>(toggle != 0 ? 'A' : 'B');
    bytes = screen.Frame(*vga, true, true).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_GraphicsFrameOneChangedCell, sixel, platform::GraphicsProtocol::kSixel);
BENCHMARK_CAPTURE(BM_GraphicsFrameOneChangedCell, kitty, platform::GraphicsProtocol::kKitty);

// A kept glyph as the planner sees it: one glyph of the font changed, so
// every cell that shows it (eight on this screen) changes.
void BM_GraphicsFrameKeptGlyph(benchmark::State& state, platform::GraphicsProtocol protocol, int height) {
  auto vga = BusyScreen(height);
  platform::GraphicsScreen screen(protocol);
  screen.Resize(82, 52, {9, 16});
  screen.Frame(*vga, true, true);
  size_t bytes = 0;
  for (auto _ : state) {
    vga->Glyph('A')[height / 2] ^= 0x3C;
    bytes = screen.Frame(*vga, true, true).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_GraphicsFrameKeptGlyph, sixel_font_8x16, platform::GraphicsProtocol::kSixel, 16);
BENCHMARK_CAPTURE(BM_GraphicsFrameKeptGlyph, sixel_font_8x32, platform::GraphicsProtocol::kSixel, 32);
BENCHMARK_CAPTURE(BM_GraphicsFrameKeptGlyph, kitty_font_8x16, platform::GraphicsProtocol::kKitty, 16);
BENCHMARK_CAPTURE(BM_GraphicsFrameKeptGlyph, kitty_font_8x32, platform::GraphicsProtocol::kKitty, 32);

void BM_GraphicsWholeFrame(benchmark::State& state, platform::GraphicsProtocol protocol) {
  auto vga = BusyScreen();
  platform::GraphicsScreen screen(protocol);
  size_t bytes = 0;
  for (auto _ : state) {
    screen.Resize(82, 27, {9, 16});
    bytes = screen.Frame(*vga, true, true).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_GraphicsWholeFrame, sixel, platform::GraphicsProtocol::kSixel);
BENCHMARK_CAPTURE(BM_GraphicsWholeFrame, kitty, platform::GraphicsProtocol::kKitty);

// The bytes of one changed cell (a key) and of ten seconds of a blinking
// cursor (87 changes, the window's rate), at each scale the picture takes: a
// terminal of 80 x 26 cells of 9 x 16 pixels (scale 1), 18 x 32 (2), 27 x 48
// (3). Sixel as mlterm takes it (every image kept, black and white left to
// the text background) and as xterm (16 images, scale 1 only), and kitty.
void BM_GraphicsBytesPerScale(benchmark::State& state, platform::GraphicsProtocol protocol,
                              platform::SixelImages kept, platform::SixelHoles holes, int scale) {
  auto vga = BusyScreen();
  vga->cursor_start = 13;
  vga->cursor_end = 15;
  vga->cursor_column = 5;
  vga->cursor_row = 7;
  size_t key_bytes = 0;
  size_t blink_bytes = 0;
  for (auto _ : state) {
    platform::GraphicsScreen screen(protocol, kept, holes);
    screen.Resize(80, 26, {9 * scale, 16 * scale});
    screen.Frame(*vga, true, true);
    vga->At(10, 21).character ^= 1;
    key_bytes = screen.Frame(*vga, true, true).size();
    blink_bytes = 0;
    for (int change = 1; change <= 10 * 70 / 8; ++change) {
      blink_bytes += screen.Frame(*vga, true, change % 2 == 0).size();
      if (change % 2 == 0) screen.Prepare();
    }
    benchmark::DoNotOptimize(blink_bytes);
  }
  state.counters["scale"] = scale;
  state.counters["key_bytes"] = static_cast<double>(key_bytes);
  state.counters["blink_bytes_a_second"] = static_cast<double>(blink_bytes) / 10;
}
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, sixel_xterm_scale1, platform::GraphicsProtocol::kSixel,
                  platform::SixelImages::kSixteen, platform::SixelHoles::kTransparent, 1);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, sixel_mlterm_scale1, platform::GraphicsProtocol::kSixel,
                  platform::SixelImages::kEvery, platform::SixelHoles::kBackground, 1);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, sixel_mlterm_scale2, platform::GraphicsProtocol::kSixel,
                  platform::SixelImages::kEvery, platform::SixelHoles::kBackground, 2);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, sixel_mlterm_scale3, platform::GraphicsProtocol::kSixel,
                  platform::SixelImages::kEvery, platform::SixelHoles::kBackground, 3);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, kitty_scale1, platform::GraphicsProtocol::kKitty,
                  platform::SixelImages::kSixteen, platform::SixelHoles::kTransparent, 1);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, kitty_scale2, platform::GraphicsProtocol::kKitty,
                  platform::SixelImages::kSixteen, platform::SixelHoles::kTransparent, 2);
BENCHMARK_CAPTURE(BM_GraphicsBytesPerScale, kitty_scale3, platform::GraphicsProtocol::kKitty,
                  platform::SixelImages::kSixteen, platform::SixelHoles::kTransparent, 3);

}  // namespace
