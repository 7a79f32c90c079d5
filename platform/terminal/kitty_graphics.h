#pragma once
// The kitty graphics protocol's commands for the renderer's picture: a region
// as a PNG of the 16 VGA colours (four bits a dot), sent in chunks of base64;
// placements of an image already sent; deletions. Every command asks for no
// answer (q=2), and nothing placed moves the cursor (C=1), so an image on the
// terminal's last row does not scroll it.

#include <cstdint>
#include <string>

#include "platform/terminal/picture_region.h"

namespace platform {

// Where an image goes: at the cursor's cell, the offset in pixels inside it,
// and its layer (higher layers cover lower ones and the text).
struct KittyPlacement {
  int offset_x = 0;
  int offset_y = 0;
  int layer = 0;
  int placement_id = 0;  // 0: none given
};

// The region, each dot scale x scale, as a 4-bit palette PNG.
std::string EncodePalettePng(const uint32_t* pixels, int stride, const PictureRegion& region, int scale);

// Sends the PNG as image id; placed at the cursor too when placement is given.
std::string KittyTransmit(const std::string& png, uint32_t id, const KittyPlacement* placement);
std::string KittyPlace(uint32_t id, const KittyPlacement& placement);
// Removes one placement of an image; its data stays for further placements.
std::string KittyDeletePlacement(uint32_t id, int placement_id);
// Removes an image with its placements and its data.
std::string KittyDeleteImage(uint32_t id);
// Removes every placement in a layer; the images' data stays.
std::string KittyDeleteLayer(int layer);
// Removes every image this program placed, data and all.
std::string KittyDeleteAll();

}  // namespace platform
