#pragma once
// Pictures of the screen as PNG files.

#include <cstdint>
#include <string>

namespace platform {

// Writes width x height pixels of 0xFFRRGGBB (the renderer's format, row by
// row, width to a row) as an 8-bit RGB PNG. On failure returns false and
// leaves no file behind.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace platform
