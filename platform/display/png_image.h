#pragma once
// Pictures as PNG: the screen's pictures written to files, and the
// converter's sheets of glyphs written and read in memory.

#include <cstdint>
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

// A PNG of any colour type and depth (palette, grey, RGB, with or without
// alpha, 16-bit), read as 8-bit RGBA pixels.
struct PngPicture {
  enum class Status { kRead, kBroken, kTooLarge } status = Status::kBroken;
  int width = 0;  // known for kRead and kTooLarge
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A picture of more than max_pixels pixels is not decoded (kTooLarge).
PngPicture DecodePng(std::string_view bytes, int64_t max_pixels);

bool IsPng(std::string_view bytes);

}  // namespace platform
