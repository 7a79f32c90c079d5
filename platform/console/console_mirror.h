#pragma once
// The Linux console as the adapter's character generator: while the run owns
// the console, its font is the emulated adapter's font, loaded again on every
// change, with a Unicode map from what the programs write for a byte (code
// page 866) to that byte's font position. What the console had before is kept
// so that it can be put back.

#include <string>

#include "platform/console/console_device.h"
#include "platform/machine/font_meaning.h"
#include "platform/machine/vga.h"

namespace platform {

// The adapter's font as a console font: 8 dots wide, the adapter's height and
// glyph count (256 or 512), at the kernel's 32-row pitch, the rows below the
// height zero. Room is made for the largest font, so that a font loaded
// into it later with CopyAdapterFont needs no allocation.
ConsoleFont ConsoleFontOf(const Vga& vga);
void CopyAdapterFont(const Vga& vga, ConsoleFont& font);
// Each byte's code page 866 code point to its position (byte 0, shown as a
// blank, is reached directly), and U+FFFD, what the console shows for a code
// point the font lacks, to the question mark.
Unimap AdapterUnimap();
// The map a font left installed keeps, as setfont leaves it for a font with a
// Unicode table: each of the first count positions' code points, in order,
// and nothing else (a code point past U+FFFF has no place in the kernel's
// map; without U+FFFD in the table the kernel shows an inverse question mark
// for what the font lacks). A font that says nothing keeps AdapterUnimap().
Unimap InstalledUnimap(const GlyphMeanings& meanings, int count);

// What the console holds when the run has done with it.
enum class ConsoleEnding {
  kRestore,  // the font and map the console had when the run took it
  kKeep,     // the adapter's font with its map stays installed
  kDefault,  // a font given by the caller (the console's own default)
};

class ConsoleMirror {
 public:
  // Saves the console's font and map and loads the adapter's font and map.
  // False, with nothing on the console changed, where the console is not in
  // text mode, has no font the kernel hands over, or refuses a new font.
  bool Take(ConsoleDevice& device, const Vga& vga);
  bool Taken() const { return device_ != nullptr; }
  // The map could be set too (without it only direct-to-font output is right).
  bool MapSet() const { return map_set_; }

  // Loads the adapter's font after a change of its character generator.
  void FontChanged(const Vga& vga);

  // Gives the console its own font while the run is stopped, and takes it back.
  void Suspend();
  void Resume(const Vga& vga);

  // Ends the mirror. kRestore: the saved font and map; kKeep: the adapter's
  // font with the given map (by default the one set while the run showed);
  // kDefault: the given font and map. The errno of a font or map that could
  // not be set, else 0.
  int End(ConsoleEnding ending, const ConsoleFont* font = nullptr, const Unimap* map = nullptr);
  // kRestore from a signal handler: nothing allocated, nothing reported.
  int RestoreFromSignal();

  const ConsoleFont& SavedFont() const { return saved_font_; }
  const Unimap& SavedMap() const { return saved_map_; }

 private:
  int Load(const ConsoleFont& font, const Unimap& map);
  int LoadMap(const Unimap& map);

  ConsoleDevice* device_ = nullptr;
  ConsoleFont saved_font_;
  Unimap saved_map_;
  ConsoleFont adapter_font_;  // the font loaded last, kept so a load allocates once
  Unimap adapter_map_;
  bool map_set_ = false;
  bool suspended_ = false;
};

}  // namespace platform
