// The cost of one command cycle of the character table screen: the table,
// rulers, sample text, symbol line and magnified view drawn into the emulated
// adapter, one key read and acted on. A cycle must not allocate or do file
// input or output; both are counted and reported per cycle. Measured on the
// native font and on a font of 32 lines and 512 glyphs whose table shows its
// second half (the view in half blocks, every cell a second-half glyph).
// Beside them, a kept glyph (Enter, Tab to invert the grid, Enter) and the
// undo of one (U), each until the adapter holds the glyph.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "adapter/char_generator.h"
#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "fontfile/psf_font.h"
#include "platform/display/display.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/sample_text.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// The replacements are kept out of line so that the compiler does not pair an
// inlined malloc with an inlined free and take them for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

namespace fs = std::filesystem;

// Read and write calls of the process so far, from /proc/self/io; 0 where
// the file is not there.
long FileCalls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  long calls = 0;
  while (io >> name >> value) {
    if (name == "syscr:" || name == "syscw:") calls += value;
  }
  return calls;
}

fs::path ScratchFolder() {
  const fs::path shm = "/dev/shm";
  return fs::is_directory(shm) ? shm : fs::temp_directory_path();
}

enum class BenchFont { kNative, kTall512 };

// The ROM font's glyphs with each line twice, both halves alike.
fontfile::BitmapFont Tall512Font() {
  fontfile::BitmapFont font = fontfile::BlankFont(8, 32, 512);
  for (int code = 0; code < 512; ++code) {
    const uint8_t* rom_glyph = platform::RomFont().data() + static_cast<size_t>(code % 256) * 16;
    for (int y = 0; y < 32; ++y) font.Glyph(code)[y] = rom_glyph[y / 2];
  }
  return font;
}

// A file name of its own for each machine: the editor's file remembers the
// file it last wrote and takes a removed one for a change on disk.
fs::path BenchFile(BenchFont font) {
  static int machines = 0;
  return ScratchFolder() / ("tulka-command-cycle-bench-" + std::to_string(++machines) +
                            (font == BenchFont::kNative ? ".fnt" : ".psf"));
}

// The headless machine with the screen prepared on a font file in memory:
// the native file, or a PSF file opened as the editor opens one and its font
// installed.
class Machine {
 public:
  explicit Machine(BenchFont font) : file_(BenchFile(font)) {
    setenv("TULKA_DISPLAY", "headless", 1);
    setenv("TULKA_KEYS", "", 1);
    setenv("TULKA_STATE_DIR", ScratchFolder().c_str(), 1);
    platform::StartDisplay();
    platform::BiosSetMode3();
    adapter::ConsoleStart();
    // A new native file: nothing of the machine before.
    screens::FontFile.format = fontfile::Format::kNative;
    screens::FontFile.gzip = false;
    screens::FontFile.held_bits.clear();
    screens::FontFile.name.Assign("BENCH.FNT");
    screens::FontFile.path = file_.string();
    screens::FontImage = fontfile::FontOfImage(platform::RomFont());
    if (font == BenchFont::kTall512) OpenTallFont();
    screens::SetSampleTextDefaults();
    screens::PrepareCharacterTableScreen();
  }
  ~Machine() {
    fontfile::CloseFontFile(screens::FontFile);
    fs::remove(file_);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  void OpenTallFont() {
    const fontfile::BitmapFont font = Tall512Font();
    std::ofstream(file_, std::ios::binary) << fontfile::WritePsf(font, 1);
    static_cast<void>(fontfile::ReadFontFile(screens::FontFile, screens::FontImage, screens::CommentBlock));
    screens::FontImage = font;
    adapter::LoadAdapterFont(screens::FontImage.bits, screens::FontImage.height);
  }

  fs::path file_;
};

struct Measure {
  double seconds = 0;
  long allocations = 0;
  long file_calls = 0;
};

// The screen from entry to Esc, with moves cycles before the cycle that
// reads Esc: the Right arrow, the first of them PgDn where the table has a
// second half to turn to.
Measure RunScreen(int moves) {
  platform::ClearKeyboard();
  for (int i = 0; i < moves; ++i) {
    const bool turns = i == 0 && screens::FontImage.Count() > 256;
    platform::PushKey(platform::Extended(turns ? platform::key::kPgDn : platform::key::kRight));
  }
  platform::PushKey(platform::Character(27));
  const long calls_before = FileCalls();
  const long allocations_before = allocations.load();
  const auto start = std::chrono::steady_clock::now();
  screens::CharacterTableScreen();
  const auto end = std::chrono::steady_clock::now();
  const long allocations_after = allocations.load();
  const long calls_after = FileCalls();
  return {std::chrono::duration<double>(end - start).count(), allocations_after - allocations_before,
          calls_after - calls_before};
}

// The screen from entry to Esc: kept kept glyphs of glyph 128 (each
// inverting it), then undos U keys.
Measure RunKeptGlyphs(int kept, int undos) {
  platform::ClearKeyboard();
  for (int i = 0; i < kept; ++i) {
    platform::PushKey(platform::Character(13));
    platform::PushKey(platform::Character(9));
    platform::PushKey(platform::Character(13));
  }
  for (int i = 0; i < undos; ++i) platform::PushKey(platform::Character('U'));
  platform::PushKey(platform::Character(27));
  const auto start = std::chrono::steady_clock::now();
  screens::CharacterTableScreen();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), 0, 0};
}

// Glyph 128 as the adapter shows it.
std::vector<uint8_t> AdapterGlyph128() {
  const uint8_t* glyph = platform::TheVga().Glyph(128);
  return {glyph, glyph + screens::FontImage.height};
}

// The keyboard buffer holds 256 keys: 255 moves and the Esc.
constexpr int kMoves = 255;

// Each iteration runs the screen for one cycle and for kMoves + 1 cycles; the
// difference, divided by kMoves, is one cycle without the entry. The entry's
// save varies by an allocation or so from run to run, while a cycle that
// allocated would add at least kMoves: the least difference seen is the
// cycles' own.
void BM_CharacterTableCommandCycle(benchmark::State& state) {
  Machine machine(static_cast<BenchFont>(state.range(0)));
  RunScreen(0);  // first-time work of the layers below stays out of the counts
  long least_extra_allocations = std::numeric_limits<long>::max();
  long least_extra_file_calls = std::numeric_limits<long>::max();
  for (auto _ : state) {
    const Measure short_run = RunScreen(0);
    const Measure long_run = RunScreen(kMoves);
    state.SetIterationTime((long_run.seconds - short_run.seconds) / kMoves);
    least_extra_allocations = std::min(least_extra_allocations, long_run.allocations - short_run.allocations);
    least_extra_file_calls = std::min(least_extra_file_calls, long_run.file_calls - short_run.file_calls);
  }
  state.counters["allocs_per_cycle"] = std::max(0.0, static_cast<double>(least_extra_allocations) / kMoves);
  state.counters["file_calls_per_cycle"] =
      std::max(0.0, static_cast<double>(least_extra_file_calls) / kMoves);
  if (least_extra_allocations > 0) state.SkipWithError("a command cycle allocates");
  if (least_extra_file_calls > 0) state.SkipWithError("a command cycle reads or writes a file");
}
// An iteration takes kMoves + 2 cycles and two entries of real time but counts
// as the time of one cycle, so the count is fixed rather than left to the
// library's time target.
BENCHMARK(BM_CharacterTableCommandCycle)
    ->ArgName("tall512")
    ->Arg(static_cast<int>(BenchFont::kNative))
    ->Arg(static_cast<int>(BenchFont::kTall512))
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The entry with its save and first drawing, and one cycle.
void BM_CharacterTableEntry(benchmark::State& state) {
  Machine machine(BenchFont::kNative);
  for (auto _ : state) state.SetIterationTime(RunScreen(0).seconds);
}
BENCHMARK(BM_CharacterTableEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Kept glyphs, three keys each, and as many undos, in the 256 keys of the
// keyboard buffer; an odd count leaves the glyph inverted once all are kept.
constexpr int kKeptGlyphs = 63;

// One kept glyph: the difference of a screen run with kKeptGlyphs kept
// glyphs and one without, divided by kKeptGlyphs. The adapter must hold the
// inverted glyph after it.
void BM_KeptGlyph(benchmark::State& state) {
  Machine machine(static_cast<BenchFont>(state.range(0)));
  const std::vector<uint8_t> start = AdapterGlyph128();
  RunScreen(0);
  for (auto _ : state) {
    const Measure short_run = RunScreen(0);
    const Measure long_run = RunKeptGlyphs(kKeptGlyphs, 0);
    state.SetIterationTime((long_run.seconds - short_run.seconds) / kKeptGlyphs);
    if (AdapterGlyph128() == start) state.SkipWithError("the kept glyph did not reach the adapter");
    RunKeptGlyphs(1, 0);  // the glyph as at the start, for the next iteration
  }
}
BENCHMARK(BM_KeptGlyph)
    ->ArgName("tall512")
    ->Arg(static_cast<int>(BenchFont::kNative))
    ->Arg(static_cast<int>(BenchFont::kTall512))
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// One undo of a kept glyph: the difference of a run with kKeptGlyphs kept
// glyphs and as many undos and a run with the kept glyphs alone, divided by
// kKeptGlyphs. The adapter must hold the glyph of the start after the undos.
void BM_UndoKeptGlyph(benchmark::State& state) {
  Machine machine(static_cast<BenchFont>(state.range(0)));
  const std::vector<uint8_t> start = AdapterGlyph128();
  RunScreen(0);
  for (auto _ : state) {
    const Measure kept_run = RunKeptGlyphs(kKeptGlyphs, 0);
    RunKeptGlyphs(1, 0);
    const Measure undo_run = RunKeptGlyphs(kKeptGlyphs, kKeptGlyphs);
    state.SetIterationTime((undo_run.seconds - kept_run.seconds) / kKeptGlyphs);
    if (AdapterGlyph128() != start) state.SkipWithError("the undo did not reach the adapter");
  }
}
BENCHMARK(BM_UndoKeptGlyph)
    ->ArgName("tall512")
    ->Arg(static_cast<int>(BenchFont::kNative))
    ->Arg(static_cast<int>(BenchFont::kTall512))
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
