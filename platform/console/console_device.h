#pragma once
// The calls this program makes on a Linux virtual terminal's font and Unicode
// map (the kernel's KDGETMODE, KDFONTOP, GIO_UNIMAP, PIO_UNIMAPCLR and
// PIO_UNIMAP), behind one small interface so that tests can record them.
// Every call gives 0 or the errno it failed with. SetFont and SetUnimap
// allocate nothing, so a signal handler may make them.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A console font as the kernel hands it over: charcount glyphs, each 32 rows
// of (width + 7) / 8 bytes, the rows below height zero.
struct ConsoleFont {
  static constexpr int kRowPitch = 32;
  int width = 0;
  int height = 0;
  int charcount = 0;
  std::vector<uint8_t> data;

  static size_t BytesFor(int width, int charcount) {
    return static_cast<size_t>((width + 7) / 8) * kRowPitch * static_cast<size_t>(charcount);
  }
  friend bool operator==(const ConsoleFont&, const ConsoleFont&) = default;
};

// One entry of the Unicode map: the code point shown by the glyph at the font
// position (the layout of the kernel's struct unipair).
struct UnimapPair {
  uint16_t unicode = 0;
  uint16_t position = 0;
  friend bool operator==(const UnimapPair&, const UnimapPair&) = default;
};
using Unimap = std::vector<UnimapPair>;

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual int GetMode(int& mode) = 0;
  virtual int GetFont(ConsoleFont& font) = 0;
  virtual int SetFont(const ConsoleFont& font) = 0;
  virtual int GetUnimap(Unimap& map) = 0;
  virtual int ClearUnimap() = 0;
  virtual int SetUnimap(const Unimap& map) = 0;
};

// The calls made on a terminal descriptor, which the device does not own.
std::unique_ptr<ConsoleDevice> MakeLinuxConsoleDevice(int fd);

}  // namespace platform
