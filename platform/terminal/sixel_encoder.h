#pragma once
// A region of the renderer's picture as one sixel image (a DEC device control
// string): the VGA colours it uses as colour registers 0-15 in RGB percent
// (where the terminal's registers are shared by every image, only those it
// does not hold yet from an earlier image),
// each dot scale x scale, raster attributes giving its exact size with square
// pixels, and dots left unset transparent, so a region whose height is not a
// multiple of six does not paint the rows below it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/picture_region.h"

namespace platform {

// The colour registers a terminal holds from the images before, a bit for each
// VGA colour, where the terminal shares them between images; nullptr where
// each image has its own.
using HeldRegisters = uint16_t;

// pixels: the renderer's picture, stride dots a row. skip_x and
// skip_y (less than scale) leave off the first columns and rows of the scaled
// region, for an image that starts on a terminal cell inside a dot. held, if
// given, gains the registers the image sets.
std::string EncodeSixel(const uint32_t* pixels, int stride, const PictureRegion& region, int scale,
                        int skip_x = 0, int skip_y = 0, HeldRegisters* held = nullptr);

// The same image, sent again and again as its rows change: each band of six
// image rows keeps its bytes until a row it shows is marked changed, so that
// sending the image again encodes only the bands that changed since.
class SixelImageCache {
 public:
  // Rows first to last of the picture (before scaling) changed.
  void Changed(int first_row, int last_row);
  void Forget();
  // Encodes the bands that changed, ahead of Encode.
  void Prepare(const uint32_t* pixels, int stride, const PictureRegion& region, int scale);
  // As EncodeSixel; the bytes are the same.
  std::string Encode(const uint32_t* pixels, int stride, const PictureRegion& region, int scale,
                     HeldRegisters* held = nullptr);

 private:
  struct Band {
    std::string bytes;
    uint16_t colours = 0;  // a bit for each colour register the band uses
    bool valid = false;
  };

  PictureRegion region_;
  int scale_ = 0;
  std::vector<Band> bands_;
};

}  // namespace platform
