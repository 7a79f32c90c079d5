#include "platform/display/png_image.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

// libpng reports an error by jumping back to the setjmp in WriteImage; nothing
// is printed, the caller decides what to say.
[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Holds no object with a destructor, since an error leaves it by longjmp.
bool WriteImage(png_structp png, png_infop info, std::FILE* file, const uint32_t* pixels,
                int width, int height, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    png_bytep out = row;
    for (int x = 0; x < width; ++x) {
      *out++ = static_cast<png_byte>(source[x] >> 16);
      *out++ = static_cast<png_byte>(source[x] >> 8);
      *out++ = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

bool WriteFile(std::FILE* file, const uint32_t* pixels, int width, int height) {
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  bool written = false;
  if (info != nullptr) written = WriteImage(png, info, file, pixels, width, height, row.data());
  png_destroy_write_struct(&png, &info);
  return written;
}

bool IsRegularFile(std::FILE* file) {
  struct stat status {};
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = WriteFile(file, pixels, width, height);
  const bool regular = IsRegularFile(file);
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  if (regular) std::remove(path.c_str());  // a half-written picture, not a device
  return false;
}

}  // namespace platform
