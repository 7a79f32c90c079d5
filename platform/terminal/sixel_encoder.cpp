#include "platform/terminal/sixel_encoder.h"

#include <array>
#include <charconv>
#include <vector>

#include "platform/display/renderer.h"

namespace platform {
namespace {

void AppendNumber(std::string& out, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// One colour's sixels of a band, run-length coded: a run of four or more as
// "!count char"; trailing empty sixels are left out.
void AppendRuns(std::string& out, const uint8_t* sixels, int width) {
  int end = width;
  while (end > 0 && sixels[end - 1] == 0) --end;
  for (int at = 0; at < end;) {
    int run = 1;
    while (at + run < end && sixels[at + run] == sixels[at]) ++run;
    const char glyph = static_cast<char>('?' + sixels[at]);
    if (run >= 4) {
      out += '!';
      AppendNumber(out, run);
      out += glyph;
    } else {
      out.append(static_cast<size_t>(run), glyph);
    }
    at += run;
  }
}

void AppendRegister(std::string& out, int index) {
  const uint32_t rgb = VgaPaletteColour(index);
  out += '#';
  AppendNumber(out, index);
  out += ";2";
  for (int shift : {16, 8, 0}) {
    out += ';';
    AppendNumber(out, (static_cast<int>((rgb >> shift) & 0xFF) * 100 + 127) / 255);
  }
}

}  // namespace

std::string EncodeSixel(const uint32_t* pixels, int stride, const PictureRegion& region, int scale) {
  const int width = region.width * scale;
  const int height = region.height * scale;
  // The palette index of every dot of the region, unscaled.
  std::vector<uint8_t> indices(static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
  std::array<bool, 16> used{};
  const PaletteIndices& palette = ThePaletteIndices();
  for (int y = 0; y < region.height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(region.y + y) * static_cast<size_t>(stride) + region.x;
    for (int x = 0; x < region.width; ++x) {
      const uint8_t index = palette.Of(row[x]);
      indices[static_cast<size_t>(y * region.width + x)] = index;
      used[index] = true;
    }
  }
  std::string out = "\x1bP0;1;0q\"1;1;";
  out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 8 + 256);
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (int index = 0; index < 16; ++index) {
    if (used[static_cast<size_t>(index)]) AppendRegister(out, index);
  }
  // Which dot of the region each column of the image shows (no division a dot).
  std::vector<int> source_column(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) source_column[static_cast<size_t>(x)] = x / scale;
  std::vector<uint8_t> sixels(static_cast<size_t>(16) * static_cast<size_t>(width));
  for (int band = 0; band * 6 < height; ++band) {
    std::array<bool, 16> in_band{};
    for (int bit = 0; bit < 6 && band * 6 + bit < height; ++bit) {
      const uint8_t* source = indices.data() + static_cast<size_t>((band * 6 + bit) / scale) * static_cast<size_t>(region.width);
      const auto mask = static_cast<uint8_t>(1 << bit);
      for (int x = 0; x < width; ++x) {
        const uint8_t index = source[source_column[static_cast<size_t>(x)]];
        sixels[static_cast<size_t>(index) * static_cast<size_t>(width) + static_cast<size_t>(x)] |= mask;
        in_band[index] = true;
      }
    }
    if (band > 0) out += '-';
    bool first = true;
    for (int index = 0; index < 16; ++index) {
      if (!in_band[static_cast<size_t>(index)]) continue;
      if (!first) out += '$';
      first = false;
      out += '#';
      AppendNumber(out, index);
      uint8_t* line = sixels.data() + static_cast<size_t>(index) * static_cast<size_t>(width);
      AppendRuns(out, line, width);
      std::fill(line, line + width, 0);
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace platform
