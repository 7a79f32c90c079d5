#include <benchmark/benchmark.h>

#include <memory>

#include "platform/display/renderer.h"

namespace platform {
namespace {

// A full screen of every character and attribute, blinking and cursor on,
// drawn with a busy font so no glyph row is blank.
void BM_RenderFullFrame(benchmark::State& state) {
  auto vga = std::make_unique<Vga>();
  for (std::size_t i = 0; i < vga->font.size(); ++i) vga->font[i] = static_cast<uint8_t>(i * 37 + 11);
  for (std::size_t i = 0; i < vga->cells.size(); ++i) {
    vga->cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7 + i / 256)};
  }
  vga->cursor_start = 0;
  vga->cursor_end = 15;
  vga->cursor_column = 40;
  vga->cursor_row = 12;
  auto frame = std::make_unique<Frame>();
  bool blink_on = true;
  for (auto _ : state) {
    RenderScreen(*vga, frame->data(), blink_on, true);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
    blink_on = !blink_on;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFullFrame);

}  // namespace
}  // namespace platform
