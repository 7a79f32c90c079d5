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

// A colour component (0-255) as the whole percent of a colour register.
inline int SixelPercent(int component) { return (component * 100 + 127) / 255; }

struct SixelOptions {
  // Less than the scale: the first columns and rows of the scaled region
  // left off, for an image that starts on a terminal cell inside a dot.
  int skip_x = 0;
  int skip_y = 0;
  // The image's size in dots where less than the rest of the scaled region
  // (0: all of it), so that it ends on a terminal cell's edge inside a dot.
  int width = 0;
  int height = 0;
  // If given: the registers the terminal holds, which gains those the image sets.
  HeldRegisters* held = nullptr;
  // A VGA colour whose dots are left unset (-1: none), for a terminal that
  // shows its text background there.
  int hole = -1;
  // Dot rows left unset above the image, for an image that starts higher
  // than its dots (the image's size counts them).
  int blank_above = 0;
};

// pixels: the renderer's picture, stride dots a row.
std::string EncodeSixel(const uint32_t* pixels, int stride, const PictureRegion& region, int scale,
                        const SixelOptions& options = {});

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
