// The cost of one command cycle of the character table screen: the table,
// rulers, sample text, symbol line and magnified view drawn into the emulated
// adapter, one key read and acted on. A cycle must not allocate or do file
// input or output; both are counted and reported per cycle.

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

#include "adapter/text_console.h"
#include "fontfile/font_file.h"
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

// The headless machine with the screen prepared on a font file in memory.
class Machine {
 public:
  Machine() : file_(ScratchFolder() / "tulka-command-cycle-bench.fnt") {
    setenv("TULKA_DISPLAY", "headless", 1);
    setenv("TULKA_KEYS", "", 1);
    setenv("TULKA_STATE_DIR", ScratchFolder().c_str(), 1);
    platform::StartDisplay();
    platform::BiosSetMode3();
    adapter::ConsoleStart();
    screens::FontImage = fontfile::FontOfImage(platform::RomFont());
    screens::FontFile.name.Assign("BENCH.FNT");
    screens::FontFile.path = file_.string();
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
  fs::path file_;
};

struct Measure {
  double seconds = 0;
  long allocations = 0;
  long file_calls = 0;
};

// The screen from entry to Esc, with moves cycles of the Right arrow before
// the cycle that reads Esc.
Measure RunScreen(int moves) {
  platform::ClearKeyboard();
  for (int i = 0; i < moves; ++i) platform::PushKey(platform::Extended(platform::key::kRight));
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

// The keyboard buffer holds 256 keys: 255 moves and the Esc.
constexpr int kMoves = 255;

// Each iteration runs the screen for one cycle and for kMoves + 1 cycles; the
// difference, divided by kMoves, is one cycle without the entry. The entry's
// save varies by an allocation or so from run to run, while a cycle that
// allocated would add at least kMoves: the least difference seen is the
// cycles' own.
void BM_CharacterTableCommandCycle(benchmark::State& state) {
  Machine machine;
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
  state.counters["file_calls_per_cycle"] = std::max(0.0, static_cast<double>(least_extra_file_calls) / kMoves);
  if (least_extra_allocations > 0) state.SkipWithError("a command cycle allocates");
  if (least_extra_file_calls > 0) state.SkipWithError("a command cycle reads or writes a file");
}
// An iteration takes kMoves + 2 cycles and two entries of real time but counts
// as the time of one cycle, so the count is fixed rather than left to the
// library's time target.
BENCHMARK(BM_CharacterTableCommandCycle)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The entry with its save and first drawing, and one cycle.
void BM_CharacterTableEntry(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) state.SetIterationTime(RunScreen(0).seconds);
}
BENCHMARK(BM_CharacterTableEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
