#include "platform/display/png_image.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

bool IsRegularFile(std::FILE* file) {
  struct stat status {};
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

// A picture of at most 256 colours (every screen picture and sheet is one)
// as palette indices and its palette: a third of the bytes of RGB to
// compress, and a smaller file. Empty indices when there are more colours.
struct Indexed {
  std::vector<png_byte> indices;
  std::vector<png_byte> palette;  // RGB triples
};

Indexed ToIndexed(const uint32_t* pixels, size_t count) {
  Indexed out;
  std::vector<uint32_t> colours;
  out.indices.reserve(count);
  size_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t colour = pixels[i] & 0xFFFFFF;
    if (colours.empty() || colours[last] != colour) {
      last = static_cast<size_t>(std::find(colours.begin(), colours.end(), colour) - colours.begin());
      if (last == colours.size()) {
        if (colours.size() == 256) return {};
        colours.push_back(colour);
      }
    }
    out.indices.push_back(static_cast<png_byte>(last));
  }
  for (const uint32_t colour : colours) {
    out.palette.insert(out.palette.end(), {static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                                           static_cast<png_byte>(colour)});
  }
  return out;
}

std::vector<png_byte> RgbBytes(const uint32_t* pixels, size_t count) {
  std::vector<png_byte> rgb;
  rgb.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb.insert(rgb.end(), {static_cast<png_byte>(pixels[i] >> 16), static_cast<png_byte>(pixels[i] >> 8),
                           static_cast<png_byte>(pixels[i])});
  }
  return rgb;
}

std::string WriteToMemory(png_image& image, const std::vector<png_byte>& samples, const void* palette) {
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, samples.data(), 0, palette)) return {};
  std::string png(size, '\0');
  const bool written = png_image_write_to_memory(&image, png.data(), &size, 0, samples.data(), 0, palette) != 0;
  png_image_free(&image);
  if (!written) return {};
  png.resize(size);
  return png;
}

}  // namespace

// Written with libpng's fast filter choice: the pictures are flat areas of a
// few colours, which every filter compresses alike.
std::string EncodePng(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.flags = PNG_IMAGE_FLAG_FAST;
  const Indexed indexed = ToIndexed(pixels, count);
  if (indexed.indices.empty()) {
    image.format = PNG_FORMAT_RGB;
    return WriteToMemory(image, RgbBytes(pixels, count), nullptr);
  }
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(indexed.palette.size() / 3);
  return WriteToMemory(image, indexed.indices, indexed.palette.data());
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  const std::string png = EncodePng(pixels, width, height);
  if (png.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  const bool regular = IsRegularFile(file);
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  if (regular) std::remove(path.c_str());  // a half-written picture, not a device
  return false;
}

PngPicture DecodePng(std::string_view bytes, int64_t max_pixels) {
  PngPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
  picture.width = static_cast<int>(std::min<png_uint_32>(image.width, 0x7FFFFFFF));
  picture.height = static_cast<int>(std::min<png_uint_32>(image.height, 0x7FFFFFFF));
  if (static_cast<uint64_t>(image.width) * image.height > static_cast<uint64_t>(std::max<int64_t>(max_pixels, 0))) {
    png_image_free(&image);
    picture.status = PngPicture::Status::kTooLarge;
    return picture;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!read) return picture;
  picture.pixels.resize(rgba.size() / 4);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const png_byte* p = &rgba[i * 4];
    picture.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                        static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  picture.status = PngPicture::Status::kRead;
  return picture;
}

bool IsPng(std::string_view bytes) { return bytes.starts_with(kPngSignature); }

}  // namespace platform
