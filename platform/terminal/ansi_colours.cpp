#include "platform/terminal/ansi_colours.h"

#include "platform/display/renderer.h"

namespace platform {
namespace {

constexpr int kVgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The red, green and blue of a palette colour; its opacity byte is left out.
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
    AppendRgb(out, VgaPaletteColour(fore));
    out += ";48;2;";
    AppendRgb(out, VgaPaletteColour(back));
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
