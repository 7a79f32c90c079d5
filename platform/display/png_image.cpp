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
  std::vector<png_color> palette;
};

Indexed ToIndexed(const uint32_t* pixels, size_t count) {
  Indexed out;
  std::vector<uint32_t> colours;
  out.indices.resize(count);
  uint32_t last_colour = 0;
  png_byte last_index = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t colour = pixels[i] & 0xFFFFFF;
    if (colour != last_colour || colours.empty()) {
      const size_t index = static_cast<size_t>(std::find(colours.begin(), colours.end(), colour) - colours.begin());
      if (index == colours.size()) {
        if (colours.size() == 256) return {};
        colours.push_back(colour);
      }
      last_colour = colour;
      last_index = static_cast<png_byte>(index);
    }
    out.indices[i] = last_index;
  }
  for (const uint32_t colour : colours) {
    out.palette.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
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

// libpng reports an error by jumping back to the setjmp in WriteRows; nothing
// is printed, the caller decides what to say.
[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void FlushNothing(png_structp /*png*/) {}

// The fewest bits that hold every index: a sheet of three colours packs four
// pixels into a byte, which leaves deflate a quarter of the work.
int BitsPerIndex(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) bits *= 2;
  return bits;
}

// Holds no object with a destructor, since an error leaves it by longjmp.
bool WriteRows(png_structp png, png_infop info, std::string* out, int width, int height, bool indexed,
               const png_byte* samples, const png_color* palette, int colours) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToString, FlushNothing);
  // Flat areas of a few colours: filters gain nothing, trying them costs time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               indexed ? BitsPerIndex(colours) : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  if (indexed) png_set_packing(png);  // the rows hold one byte an index
  const size_t row_bytes = static_cast<size_t>(width) * (indexed ? 1 : 3);
  for (int y = 0; y < height; ++y) png_write_row(png, samples + static_cast<size_t>(y) * row_bytes);
  png_write_end(png, info);
  return true;
}

std::string Write(int width, int height, bool indexed, const std::vector<png_byte>& samples,
                  const std::vector<png_color>& palette) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  bool written = false;
  if (info != nullptr) {
    written = WriteRows(png, info, &out, width, height, indexed, samples.data(), palette.data(),
                        static_cast<int>(palette.size()));
  }
  png_destroy_write_struct(&png, &info);
  return written ? out : std::string();
}

}  // namespace

std::string EncodePng(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const Indexed indexed = ToIndexed(pixels, count);
  if (indexed.indices.empty()) return Write(width, height, false, RgbBytes(pixels, count), {});
  return Write(width, height, true, indexed.indices, indexed.palette);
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
