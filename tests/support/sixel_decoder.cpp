#include "tests/support/sixel_decoder.h"

#include <array>
#include <cctype>

namespace testing_support {
namespace {

// Reads numbers separated by ';' from the front of data.
std::vector<int> Numbers(std::string_view data, size_t& at) {
  std::vector<int> numbers{0};
  while (at < data.size() && (std::isdigit(static_cast<unsigned char>(data[at])) || data[at] == ';')) {
    if (data[at] == ';') {
      numbers.push_back(0);
    } else {
      numbers.back() = numbers.back() * 10 + (data[at] - '0');
    }
    ++at;
  }
  return numbers;
}

int Percent(int value) { return (value * 255 + 50) / 100; }

uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

}  // namespace

uint32_t ThroughPercent(uint32_t argb) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int percent = (static_cast<int>((argb >> shift) & 0xFF) * 100 + 127) / 255;
    out |= static_cast<uint32_t>(Percent(percent)) << shift;
  }
  return out;
}

SixelResult PaintSixel(std::string_view body, std::vector<uint32_t>& canvas, int canvas_width,
                       int canvas_height, int x, int y) {
  SixelRegisters own;
  return PaintSixel(body, canvas, canvas_width, canvas_height, x, y, own);
}

SixelResult PaintSixel(std::string_view body, std::vector<uint32_t>& canvas, int canvas_width,
                       int canvas_height, int x, int y, SixelRegisters& registers) {
  SixelResult result;
  const size_t q = body.find('q');
  if (q == std::string_view::npos) {
    result.error = "no q";
    return result;
  }
  int colour = 0;
  int column = 0;
  int band = 0;
  size_t at = q + 1;
  auto paint = [&](int bits, int count) {
    if (bits != 0 && !registers.set[static_cast<size_t>(colour)] && result.error.empty())
      result.error = "a dot in colour register " + std::to_string(colour) + ", never set";
    for (int i = 0; i < count; ++i, ++column) {
      for (int bit = 0; bit < 6; ++bit) {
        if ((bits & (1 << bit)) == 0) continue;
        const int px = x + column;
        const int py = y + band * 6 + bit;
        if (result.height > 0 && band * 6 + bit >= result.height) continue;
        if (px >= 0 && py >= 0 && px < canvas_width && py < canvas_height) {
          canvas[static_cast<size_t>(py) * static_cast<size_t>(canvas_width) + static_cast<size_t>(px)] =
              registers.colours[static_cast<size_t>(colour)];
        }
      }
    }
  };
  while (at < body.size()) {
    const char c = body[at];
    if (c == '"') {
      ++at;
      const std::vector<int> raster = Numbers(body, at);
      if (raster.size() >= 4) {
        result.width = raster[2];
        result.height = raster[3];
      }
    } else if (c == '#') {
      ++at;
      const std::vector<int> numbers = Numbers(body, at);
      if (numbers[0] < 0 || numbers[0] > 255) {
        result.error = "colour register out of range";
        return result;
      }
      colour = numbers[0];
      if (numbers.size() == 5 && numbers[1] == 2) {
        registers.colours[static_cast<size_t>(colour)] =
            Rgb(Percent(numbers[2]), Percent(numbers[3]), Percent(numbers[4]));
        registers.set[static_cast<size_t>(colour)] = true;
      } else if (numbers.size() != 1) {
        result.error = "a colour this decoder does not read";
        return result;
      }
    } else if (c == '!') {
      ++at;
      const std::vector<int> count = Numbers(body, at);
      if (at >= body.size() || body[at] < '?' || body[at] > '~') {
        result.error = "repeat without a sixel";
        return result;
      }
      paint(body[at] - '?', count[0]);
      ++at;
    } else if (c == '$') {
      column = 0;
      ++at;
    } else if (c == '-') {
      column = 0;
      ++band;
      ++at;
    } else if (c >= '?' && c <= '~') {
      paint(c - '?', 1);
      ++at;
    } else {
      result.error = std::string("unexpected byte ") + std::to_string(static_cast<unsigned char>(c));
      return result;
    }
  }
  result.ok = result.error.empty();
  return result;
}

}  // namespace testing_support
