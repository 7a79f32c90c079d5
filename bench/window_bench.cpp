// The cost of the window back-end's frames. SDL's offscreen video driver
// unless SDL_VIDEODRIVER names another (x11 under Xvfb, or a real display);
// drawn into the window's surface unless SDL_RENDER_DRIVER names a renderer. The CPU of a window that waits
// is measured by bench/idle_window_cpu.sh, which needs ten seconds.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display_backend.h"
#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "platform/window/display_window.h"

namespace platform {
namespace {

// The built-in font's 16 lines stretched or squeezed to this height.
std::vector<uint8_t> RomFontOfHeight(int height) {
  std::vector<uint8_t> glyphs(static_cast<std::size_t>(kGlyphCount * height));
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    for (int line = 0; line < height; ++line) {
      glyphs[static_cast<std::size_t>(glyph * height + line)] =
          RomFont()[static_cast<std::size_t>(glyph * 16 + line * 16 / height)];
    }
  }
  return glyphs;
}

// An adapter with every character and colour on the screen, the cursor shown,
// in the built-in font at this height.
std::unique_ptr<Vga> BusyScreen(int glyph_height = 16) {
  auto vga = std::make_unique<Vga>();
  platform::StoreFont(*vga, RomFontOfHeight(glyph_height).data(), kGlyphCount, glyph_height);
  for (std::size_t i = 0; i < vga->cells.size(); ++i) {
    vga->cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7 + i / 256) & 0x7F)};
  }
  vga->cursor_start = 13;
  vga->cursor_end = 14;
  vga->cursor_column = 40;
  vga->cursor_row = 12;
  return vga;
}

std::unique_ptr<DisplayBackend> OpenWindow(benchmark::State& state, const Vga& vga, int scale) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // An X server under load now and then refuses a connection made right
  // after the last one closed: a few tries.
  auto backend = MakeWindowBackend();
  for (int attempt = 0; !backend && attempt < 5; ++attempt) {
    SDL_Delay(100);
    backend = MakeWindowBackend();
  }
  if (!backend) {
    state.SkipWithError((std::string("no window: ") + SDL_GetError()).c_str());
    return nullptr;
  }
  backend->Begin(vga);
  // The back-end's one window (a second one where it gave up a renderer), at
  // this scale of the picture and its margin of 8 dots.
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) {
      SDL_SetWindowSize(window, (kFrameWidth + 16) * scale, (FrameHeight(vga) + 16) * scale);
    }
  }
  backend->Delay(vga, 1);
  return backend;
}

// A frame after a key: one cell changed, so one text row is drawn and the
// cell sent (to the surface, or the texture and the whole window shown), at
// the window's scale (the first argument).
void BM_WindowFrameOneCell(benchmark::State& state) {
  auto vga = BusyScreen();
  auto backend = OpenWindow(state, *vga, static_cast<int>(state.range(0)));
  if (!backend) return;
  for (auto _ : state) {
    vga->cells[0].character = static_cast<uint8_t>(vga->cells[0].character + 1);
    backend->Present(*vga);
  }
  backend->End(*vga);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowFrameOneCell)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A frame after a font load: all 25 rows drawn and sent.
void BM_WindowFrameFontLoad(benchmark::State& state) {
  auto vga = BusyScreen();
  auto backend = OpenWindow(state, *vga, static_cast<int>(state.range(0)));
  if (!backend) return;
  for (auto _ : state) {
    ++vga->font_generation;
    backend->Present(*vga);
  }
  backend->End(*vga);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowFrameFontLoad)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// From a glyph kept in the glyph editor to the frame presented: the load
// into the character generator changes every cell showing the glyph, so all
// 25 rows are drawn and sent, at the font's height (the first argument: 16
// or 32 lines, a picture of 400 or 800 lines).
void BM_WindowKeptGlyph(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  auto vga = BusyScreen(height);
  auto backend = OpenWindow(state, *vga, 1);
  if (!backend) return;
  for (auto _ : state) {
    uint8_t* glyph = vga->Glyph('A');
    for (int line = 0; line < height; ++line) glyph[line] = static_cast<uint8_t>(~glyph[line]);
    ++vga->font_generation;
    backend->Present(*vga);
  }
  backend->End(*vga);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowKeptGlyph)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// What each wake of a waiting window costs when neither the adapter nor the
// blink phase has changed: the look that finds nothing to draw.
void BM_WindowUnchanged(benchmark::State& state) {
  auto vga = BusyScreen();
  vga->cursor_start = 0x20;  // nothing blinks: the phase alone draws nothing
  auto backend = OpenWindow(state, *vga, 1);
  if (!backend) return;
  for (auto _ : state) backend->Present(*vga);
  backend->End(*vga);
}
BENCHMARK(BM_WindowUnchanged)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace platform
