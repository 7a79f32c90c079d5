#pragma once
// A region of the renderer's picture as one sixel image (a DEC device control
// string): the VGA colours it uses as colour registers 0-15 in RGB percent,
// each dot scale x scale, raster attributes giving its exact size with square
// pixels, and dots left unset transparent, so a region whose height is not a
// multiple of six does not paint the rows below it.

#include <cstdint>
#include <string>

#include "platform/terminal/picture_region.h"

namespace platform {

// pixels: the renderer's picture, stride dots a row.
std::string EncodeSixel(const uint32_t* pixels, int stride, const PictureRegion& region, int scale);

}  // namespace platform
