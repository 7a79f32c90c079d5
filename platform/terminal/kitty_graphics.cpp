#include "platform/terminal/kitty_graphics.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/display/renderer.h"

namespace platform {
namespace {

constexpr size_t kChunk = 4096;  // base64 bytes a command carries at most

void AppendNumber(std::string& out, long long number) { out += std::to_string(number); }

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                           static_cast<uint8_t>(bytes[at + 2]);
    for (int shift : {18, 12, 6, 0}) out += kDigits[(group >> shift) & 0x3F];
  }
  if (at < bytes.size()) {
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
    if (at + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    out += kDigits[(group >> 18) & 0x3F];
    out += kDigits[(group >> 12) & 0x3F];
    out += at + 1 < bytes.size() ? kDigits[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

void AppendPlacement(std::string& out, const KittyPlacement& placement) {
  out += ",C=1,z=";
  AppendNumber(out, placement.layer);
  if (placement.offset_x != 0) {
    out += ",X=";
    AppendNumber(out, placement.offset_x);
  }
  if (placement.offset_y != 0) {
    out += ",Y=";
    AppendNumber(out, placement.offset_y);
  }
  if (placement.placement_id != 0) {
    out += ",p=";
    AppendNumber(out, placement.placement_id);
  }
}

std::string Command(const std::string& keys) { return "\x1b_G" + keys + "\x1b\\"; }

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void FlushNothing(png_structp) {}

// Holds no object with a destructor, since an error leaves it by longjmp.
bool WritePalettePng(png_structp png, png_infop info, std::string* out, const std::vector<png_bytep>& rows,
                     int width, int height, const png_color* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  // The fastest compression without row filters: a whole picture in about
  // 1.7 ms rather than 4.5 (and 10.7 KB rather than 7 KB for the editor's).
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string EncodePalettePng(const uint32_t* pixels, int stride, const PictureRegion& region, int scale) {
  const int width = region.width * scale;
  const int height = region.height * scale;
  const size_t row_bytes = static_cast<size_t>(width + 1) / 2;
  std::vector<png_byte> packed(row_bytes * static_cast<size_t>(height));
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // Each dot of the region once as a palette index, then the rows of the
  // image, scaled, two dots a byte.
  std::vector<png_byte> indices(static_cast<size_t>(region.width));
  for (int y = 0; y < height; ++y) {
    png_bytep out = packed.data() + row_bytes * static_cast<size_t>(y);
    rows[static_cast<size_t>(y)] = out;
    if (y % scale != 0) {
      std::copy_n(out - row_bytes, row_bytes, out);
      continue;
    }
    const uint32_t* source =
        pixels + static_cast<size_t>(region.y + y / scale) * static_cast<size_t>(stride) + region.x;
    for (int x = 0; x < region.width; ++x)
      indices[static_cast<size_t>(x)] = static_cast<png_byte>(PaletteIndexOf(source[x]));
    for (int x = 0, dot = 0, step = 0; x < width; ++x) {
      const png_byte index = indices[static_cast<size_t>(dot)];
      out[x / 2] = static_cast<png_byte>(x % 2 == 0 ? index << 4 : out[x / 2] | index);
      if (++step == scale) {
        step = 0;
        ++dot;
      }
    }
  }
  std::array<png_color, 16> palette{};
  for (int index = 0; index < 16; ++index) {
    const uint32_t rgb = VgaPaletteColour(index);
    palette[static_cast<size_t>(index)] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                           static_cast<png_byte>(rgb)};
  }
  std::string png_bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  const bool written =
      info != nullptr && WritePalettePng(png, info, &png_bytes, rows, width, height, palette.data());
  png_destroy_write_struct(&png, &info);
  return written ? png_bytes : std::string();
}

std::string KittyTransmit(const std::string& png, uint32_t id, const KittyPlacement* placement) {
  const std::string data = Base64(png);
  std::string out;
  for (size_t at = 0; at == 0 || at < data.size(); at += kChunk) {
    const bool last = at + kChunk >= data.size();
    std::string keys;
    if (at == 0) {
      keys = placement != nullptr ? "a=T" : "a=t";
      keys += ",f=100,q=2,i=";
      AppendNumber(keys, id);
      if (placement != nullptr) AppendPlacement(keys, *placement);
      keys += ',';
    }
    keys += last ? "m=0" : "m=1";
    keys += ';';
    keys.append(data, at, kChunk);
    out += Command(keys);
  }
  return out;
}

std::string KittyPlace(uint32_t id, const KittyPlacement& placement) {
  std::string keys = "a=p,q=2,i=";
  AppendNumber(keys, id);
  AppendPlacement(keys, placement);
  return Command(keys);
}

std::string KittyDeletePlacement(uint32_t id, int placement_id) {
  std::string keys = "a=d,q=2,d=i,i=";
  AppendNumber(keys, id);
  keys += ",p=";
  AppendNumber(keys, placement_id);
  return Command(keys);
}

std::string KittyDeleteImage(uint32_t id) {
  std::string keys = "a=d,q=2,d=I,i=";
  AppendNumber(keys, id);
  return Command(keys);
}

std::string KittyDeleteLayer(int layer) {
  std::string keys = "a=d,q=2,d=z,z=";
  AppendNumber(keys, layer);
  return Command(keys);
}

std::string KittyDeleteAll() { return Command("a=d,q=2,d=A"); }

}  // namespace platform
