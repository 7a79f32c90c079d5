#pragma once
// One run's use of the Linux console: taken when the adapter's font first has
// to show (the full screen, a change of the character generator), mirrored
// on every change, and at the end left in the state the run decided on:
//   - a run that did not change the character generator, or ended with a
//     run-time error, gives the console back the font and map it had;
//   - a run that put the adapter's built-in font back, or ended with the
//     program's default font installed, gives the console its own default:
//     the font it had before the first run that left a font installed (kept
//     in the state folder, and then forgotten), else the font and map it had
//     when the run took it;
//   - a run that left another font installed leaves it on the console with
//     its map, as setfont would (the font's own Unicode table where it has
//     one, else code page 866's), and keeps the console's default for later.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/console_device.h"
#include "platform/console/console_mirror.h"
#include "platform/machine/vga.h"

namespace platform {

class ConsoleSession {
 public:
  // generation: the adapter's font generation when the run's font was set up.
  ConsoleSession(ConsoleDevice& device, uint32_t generation) : device_(device), generation_(generation) {}

  // True when the console shows the adapter's font; false for good where it
  // cannot (then nothing on it was changed).
  bool Take(const Vga& vga);
  bool Showing() const { return mirror_.Taken(); }

  void FontChanged(const Vga& vga);
  // The program's default font, just installed in the adapter. On the
  // console the default font is the console's own: a run that ends with these
  // glyphs installed ends as one that put the built-in font back.
  void DefaultFontLoaded(const GlyphTable& glyphs) { default_font_ = glyphs; }
  void Suspend() { mirror_.Suspend(); }
  void Resume(const Vga& vga);

  // Leaves the console as the run decided; the one line to report where its
  // font could not be put back, else empty.
  std::string End(const Vga& vga, bool run_error);
  // The console's font and map back, from a signal handler; 0 or the errno.
  int RestoreFromSignal() { return mirror_.RestoreFromSignal(); }

 private:
  bool EndsWithDefault(const Vga& vga) const;

  ConsoleDevice& device_;
  uint32_t generation_;
  bool refused_ = false;
  ConsoleMirror mirror_;
  std::optional<GlyphTable> default_font_;
};

}  // namespace platform
