#pragma once
// Pictures as PNG: the screen's pictures written to files, and the
// converter's sheets of glyphs written and read in memory.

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

// A picture of palette indices laid out as PNG stores them: `bits` (1, 2, 4
// or 8) to an index, each row starting on a new byte, the leftmost pixel in
// the highest bits. The palette holds 0xRRGGBB colours, at most 1 << bits.
struct PalettePicture {
  int width = 0;
  int height = 0;
  int bits = 8;
  std::vector<uint8_t> rows;  // height rows of (width * bits + 7) / 8 bytes
  std::vector<uint32_t> palette;
};

// The picture as a palette PNG in memory, written as it is: no colour is
// looked at. Its palette has a colour for every index, those past the given
// ones black. Empty on failure.
std::string EncodePalettePng(const PalettePicture& picture);

// Reads a PNG of any colour type and depth (palette, grey, RGB, with or
// without alpha, 16-bit, interlaced) that is width x height pixels: each row,
// top to bottom, goes to `row` as width 8-bit pixels, transparency kept.
// A picture of another size is not decoded (kOtherSize, its size returned).
struct PngRead {
  enum class Status { kRead, kBroken, kOtherSize } status = Status::kBroken;
  int width = 0;  // known for kRead and kOtherSize
  int height = 0;
};
using PngRow = std::function<void(int y, const uint32_t* pixels)>;
PngRead ReadPng(std::string_view bytes, int width, int height, const PngRow& row);

bool IsPng(std::string_view bytes);

}  // namespace platform
