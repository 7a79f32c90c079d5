#include "platform/terminal/ansi_colours.h"

namespace platform {
namespace {

constexpr int kVgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void AppendRgb(std::string& out, uint32_t rgb) {
  out += std::to_string((rgb >> 16) & 0xFF);
  out += ';';
  out += std::to_string((rgb >> 8) & 0xFF);
  out += ';';
  out += std::to_string(rgb & 0xFF);
}

}  // namespace

int AnsiColourOf(int vga_colour) { return kVgaToAnsi[vga_colour & 7]; }

void AppendSgr(std::string& out, uint8_t attribute, bool true_colour) {
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  out += "\x1b[0";
  if (fore == 7 && back == 0) {
    // The terminal's default pair.
  } else if (true_colour) {
    out += ";38;2;";
    AppendRgb(out, kPalette[fore]);
    out += ";48;2;";
    AppendRgb(out, kPalette[back]);
  } else {
    out += ';';
    out += std::to_string((fore >= 8 ? 90 : 30) + AnsiColourOf(fore));
    out += ';';
    out += std::to_string(40 + AnsiColourOf(back));
  }
  if (blink) out += ";5";
  out += 'm';
}

}  // namespace platform
