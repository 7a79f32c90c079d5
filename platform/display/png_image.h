#pragma once
// Pictures as PNG: the screen's pictures written to files, and the
// converter's sheets of glyphs written and read in memory, with the text
// chunks that carry what the pixels do not.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Pixels are 0xAARRGGBB (the renderer's format with alpha FFh), row by row,
// width to a row.

// Writes width x height pixels as an 8-bit RGB PNG. On failure returns false
// and leaves no file behind.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

// The same PNG in memory; empty on failure.
std::string EncodePng(const uint32_t* pixels, int width, int height);

// A text chunk: its keyword and its text, both UTF-8 (tEXt and zTXt chunks
// hold Latin-1, which the reader turns into UTF-8).
struct PngText {
  std::string keyword;
  std::string text;

  bool operator==(const PngText&) const = default;
};

// A picture of palette indices laid out as PNG stores them: `bits` (1, 2, 4
// or 8) to an index, each row starting on a new byte, the leftmost pixel in
// the highest bits. The palette holds 0xRRGGBB colours, at most 1 << bits.
struct PalettePicture {
  int width = 0;
  int height = 0;
  int bits = 8;
  std::vector<uint8_t> rows;  // height rows of (width * bits + 7) / 8 bytes
  std::vector<uint32_t> palette;
  // Written as compressed iTXt chunks ahead of the pixels; none, and the
  // file holds no text chunk.
  std::vector<PngText> texts;
};

// The picture as a palette PNG in memory, written as it is: no colour is
// looked at. Its palette has a colour for every index, those past the given
// ones black. Empty on failure.
std::string EncodePalettePng(const PalettePicture& picture);

// Reads a PNG of any colour type and depth (palette, grey, RGB, with or
// without alpha, 16-bit, interlaced) whose size `wanted` accepts: each row,
// top to bottom, goes to `row` as width 8-bit pixels, transparency kept.
// A picture of another size is not decoded (kOtherSize, its size returned).
// The text chunks before and after the pixels come back in file order; one
// of more than 1 MB (once inflated), one not of its form, and every one past
// the first eight are left out, as is any other chunk of more than 1 MB, so
// that no file makes the reader hold more than a few megabytes. A picture
// whose compressed pixels inflate to more than its rows, or are longer than
// any encoder makes them, is broken, found before any row is decoded: no
// file costs more than inflating its rows twice.
struct PngRead {
  enum class Status { kRead, kBroken, kOtherSize } status = Status::kBroken;
  int width = 0;  // known for kRead and kOtherSize
  int height = 0;
  std::vector<PngText> texts;  // with kRead
};
using PngSize = std::function<bool(int width, int height)>;
using PngRow = std::function<void(int y, const uint32_t* pixels)>;
PngRead ReadPng(std::string_view bytes, const PngSize& wanted, const PngRow& row);

bool IsPng(std::string_view bytes);

}  // namespace platform
