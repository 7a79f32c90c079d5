#include "platform/display/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/renderer.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Reads a PNG back through libpng as 8-bit RGB.
struct PngPicture {
  bool read = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool has_alpha = true;
  std::vector<uint8_t> rgb;
};

PngPicture ReadBack(const std::string& path) {
  PngPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return picture;
}

class PngTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return box_.Path(name).string(); }

  testing_support::Sandbox box_;
};

TEST_F(PngTest, WritesRgbPixelsInOrder) {
  const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF, 0xFF000000};
  const std::string path = PathOf("small.png");
  ASSERT_TRUE(WritePng(path, pixels, 3, 2));
  const PngPicture picture = ReadBack(path);
  ASSERT_TRUE(picture.read);
  EXPECT_EQ(picture.width, 3u);
  EXPECT_EQ(picture.height, 2u);
  EXPECT_FALSE(picture.has_alpha);
  const std::vector<uint8_t> expected = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF,
                                         0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  EXPECT_EQ(picture.rgb, expected);
}

TEST_F(PngTest, ScreenPictureReadsBackAsRendered) {
  Vga vga;
  for (std::size_t i = 0; i < vga.font.size(); ++i) vga.font[i] = static_cast<uint8_t>(i * 37);
  for (std::size_t i = 0; i < vga.cells.size(); ++i) {
    vga.cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7)};
  }
  auto frame = std::make_unique<Frame>();
  RenderScreen(vga, frame->data(), true, true);
  const std::string path = PathOf("screen.png");
  ASSERT_TRUE(WritePng(path, frame->data(), kFrameWidth, kFrameHeight));
  const PngPicture picture = ReadBack(path);
  ASSERT_TRUE(picture.read);
  ASSERT_EQ(picture.width, static_cast<png_uint_32>(kFrameWidth));
  ASSERT_EQ(picture.height, static_cast<png_uint_32>(kFrameHeight));
  for (std::size_t i = 0; i < frame->size(); ++i) {
    const uint32_t pixel = (*frame)[i];
    const uint32_t read = 0xFF000000u | static_cast<uint32_t>(picture.rgb[3 * i]) << 16 |
                          static_cast<uint32_t>(picture.rgb[3 * i + 1]) << 8 | picture.rgb[3 * i + 2];
    ASSERT_EQ(read, pixel) << "pixel " << i;
  }
}

TEST_F(PngTest, FailuresReturnFalse) {
  const uint32_t pixel = kWhite;
  EXPECT_FALSE(WritePng(PathOf("no/such/folder/a.png"), &pixel, 1, 1));
  EXPECT_FALSE(WritePng(PathOf("empty.png"), &pixel, 0, 1));
  EXPECT_FALSE(std::filesystem::exists(PathOf("empty.png")));
  EXPECT_FALSE(WritePng(PathOf("none.png"), nullptr, 1, 1));
}

TEST_F(PngTest, FullDiskFailsAndLeavesTheDeviceAlone) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Noise does not compress, so libpng itself meets the write error.
  std::vector<uint32_t> noise(512 * 512);
  uint32_t seed = 1;
  for (uint32_t& pixel : noise) pixel = seed = seed * 1664525u + 1013904223u;
  EXPECT_FALSE(WritePng("/dev/full", noise.data(), 512, 512));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
}  // namespace platform
