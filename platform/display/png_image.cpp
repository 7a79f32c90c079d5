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

std::vector<png_byte> RgbRows(const uint32_t* pixels, int width, int height) {
  std::vector<png_byte> rgb;
  rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
    rgb.push_back(static_cast<png_byte>(pixels[i] >> 16));
    rgb.push_back(static_cast<png_byte>(pixels[i] >> 8));
    rgb.push_back(static_cast<png_byte>(pixels[i]));
  }
  return rgb;
}

}  // namespace

std::string EncodePng(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  const std::vector<png_byte> rgb = RgbRows(pixels, width, height);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) return {};
  std::string png(size, '\0');
  const bool written = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!written) return {};
  png.resize(size);
  return png;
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
  if (static_cast<int64_t>(image.width) * image.height > max_pixels) {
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
