#include "screens/glyph_transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace screens {
namespace {

// A line of the fixture by its number from the top, or from the bottom when
// negative (-1 the font's last line), and its byte.
using Line = std::pair<int, uint8_t>;

// The fixture: no line and no column is its own mirror image but line 1, and
// the glyph's last line is used, so a flip about the wrong axis, a shift the
// wrong way or a wrap at the wrong line shows.
//   ##......
//   #......#
//   #.#.....
//   (blank)
//   ...#....   the last line
const std::vector<Line> kFixture = {{0, 0xC0}, {1, 0x81}, {2, 0xA0}, {-1, 0x10}};

struct TransformCase {
  const char* name;
  void (*transform)(GlyphCells&, int);
  std::vector<Line> expected;
};

std::ostream& operator<<(std::ostream& out, const TransformCase& c) { return out << c.name; }

const TransformCase kTransforms[] = {
    {"ShiftUp", ShiftUp, {{0, 0x81}, {1, 0xA0}, {-2, 0x10}, {-1, 0xC0}}},
    {"ShiftDown", ShiftDown, {{0, 0x10}, {1, 0xC0}, {2, 0x81}, {3, 0xA0}}},
    {"ShiftLeft", ShiftLeft, {{0, 0x81}, {1, 0x03}, {2, 0x41}, {-1, 0x20}}},
    {"ShiftRight", ShiftRight, {{0, 0x60}, {1, 0xC0}, {2, 0x50}, {-1, 0x08}}},
    {"FlipLeftRight", FlipLeftRight, {{0, 0x03}, {1, 0x81}, {2, 0x05}, {-1, 0x08}}},
    {"FlipUpsideDown", FlipUpsideDown, {{0, 0x10}, {-3, 0xA0}, {-2, 0x81}, {-1, 0xC0}}},
    // The right column's pixel of line 1 has no neighbour to light.
    {"Embolden", Embolden, {{0, 0xE0}, {1, 0xC1}, {2, 0xF0}, {-1, 0x18}}},
};

std::vector<uint8_t> GlyphLines(const std::vector<Line>& lines, int height) {
  std::vector<uint8_t> glyph(static_cast<size_t>(height), 0);
  for (const auto& [line, bits] : lines) glyph[static_cast<size_t>(line < 0 ? height + line : line)] = bits;
  return glyph;
}

class TransformTest : public ::testing::TestWithParam<std::tuple<TransformCase, int>> {};

// The cells past the font's lines are all lit here, which the editor's grid
// never has, so that a transform reaching past the height shows.
TEST_P(TransformTest, ChangesTheFontsLinesAsDrawnAndNoCellPastThem) {
  const auto& [c, height] = GetParam();
  GlyphCells cells = UnpackGlyph(GlyphLines(kFixture, height).data(), height);
  std::fill(cells.begin() + static_cast<long>(CellIndex(0, height)), cells.end(), uint8_t{1});
  c.transform(cells, height);
  std::vector<uint8_t> lines(static_cast<size_t>(height));
  PackGlyph(cells, height, lines.data());
  EXPECT_EQ(lines, GlyphLines(c.expected, height));
  for (int y = height; y < kGridLines; ++y) {
    for (int x = 0; x < kGridColumns; ++x) ASSERT_EQ(cells[CellIndex(x, y)], 1) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, TransformTest,
                         ::testing::Combine(::testing::ValuesIn(kTransforms),
                                            ::testing::Values(16, 8, 14, 32)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::to_string(std::get<1>(test.param));
                         });

// A glyph of one line: the line shifts and flips onto itself.
TEST(TransformOneLineTest, UpDownAndUpsideDownLeaveTheLine) {
  const uint8_t line = 0xC4;
  for (void (*transform)(GlyphCells&, int) : {ShiftUp, ShiftDown, FlipUpsideDown}) {
    GlyphCells cells = UnpackGlyph(&line, 1);
    transform(cells, 1);
    EXPECT_EQ(cells, UnpackGlyph(&line, 1));
  }
}

}  // namespace
}  // namespace screens
