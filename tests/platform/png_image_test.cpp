#include "platform/display/png_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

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
  const std::vector<uint8_t> expected = {0xFF, 0,    0,    0,    0xFF, 0,    0, 0, 0xFF,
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
  const int height = FrameHeight(vga);
  ASSERT_TRUE(WritePng(path, frame->data(), kFrameWidth, height));
  const PngPicture picture = ReadBack(path);
  ASSERT_TRUE(picture.read);
  ASSERT_EQ(picture.width, static_cast<png_uint_32>(kFrameWidth));
  ASSERT_EQ(picture.height, static_cast<png_uint_32>(height));
  for (std::size_t i = 0; i < static_cast<std::size_t>(kFrameWidth) * height; ++i) {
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

// --- Text chunks ---

// A picture of two pixels, black and white, as EncodePalettePng writes it.
PalettePicture TwoPixels(std::vector<PngText> texts = {}) {
  return {
      .width = 2, .height = 1, .bits = 1, .rows = {0x40}, .palette = {0x000000, 0xFFFFFF}, .texts = texts};
}

std::string Chunk(const std::string& kind, const std::string& data) {
  auto word = [](uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 8), static_cast<char>(value)};
  };
  const std::string body = kind + data;
  return word(static_cast<uint32_t>(data.size())) + body +
         word(static_cast<uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string Deflated(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 9);
  out.resize(size);
  return out;
}

const std::string kNul(1, '\0');

// The chunks' kinds in file order.
std::vector<std::string> ChunkKinds(const std::string& png) {
  std::vector<std::string> kinds;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(png[at])) << 24 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
                          static_cast<uint8_t>(png[at + 3]);
    kinds.push_back(png.substr(at + 4, 4));
    at += 12 + length;
  }
  return kinds;
}

// The picture with chunks put in ahead of its pixels (after IHDR and PLTE)
// and after them (before IEND).
std::string WithChunks(const std::string& png, const std::string& ahead, const std::string& after) {
  const size_t pixels = png.find("IDAT") - 4;
  const size_t end = png.size() - 12;
  return png.substr(0, pixels) + ahead + png.substr(pixels, end - pixels) + after + png.substr(end);
}

PngRead ReadAny(const std::string& png) {
  return ReadPng(
      png, [](int, int) { return true; }, [](int, const uint32_t*) {});
}

TEST(PngTextTest, PalettePictureCarriesItsTextsAheadOfThePixels) {
  const std::vector<PngText> texts = {{"Unicode table", "# 3 glyphs\n0x000\tU+0041\n"},
                                      {"Title", "\xC3\x9Cn\xC3\xAF \xE2\x9C\x93"}};
  const std::string png = EncodePalettePng(TwoPixels(texts));
  EXPECT_EQ(ChunkKinds(png), (std::vector<std::string>{"IHDR", "PLTE", "iTXt", "iTXt", "IDAT", "IEND"}));
  const PngRead read = ReadAny(png);
  ASSERT_EQ(read.status, PngRead::Status::kRead);
  EXPECT_EQ(read.texts, texts);
}

TEST(PngTextTest, NoTextsWriteNoTextChunk) {
  EXPECT_EQ(ChunkKinds(EncodePalettePng(TwoPixels())),
            (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST(PngTextTest, EveryKindOfTextChunkIsReadInFileOrderOnBothSidesOfThePixels) {
  const std::string png = WithChunks(
      EncodePalettePng(TwoPixels()), Chunk("tEXt", "Caf\xE9" + kNul + "cr\xE8me"),
      Chunk("zTXt", "Packed" + kNul + kNul + Deflated("inflated \xB5")) +
          Chunk("iTXt", "Plain" + kNul + kNul + kNul + "en" + kNul + "Schlicht" + kNul + "\xE2\x9C\x93") +
          Chunk("iTXt", "Packed too" + kNul + "\x01" + kNul + kNul + kNul + Deflated("\xE2\x9C\x93 packed")));
  const PngRead read = ReadAny(png);
  ASSERT_EQ(read.status, PngRead::Status::kRead);
  EXPECT_EQ(read.texts, (std::vector<PngText>{{"Caf\xC3\xA9", "cr\xC3\xA8me"},
                                              {"Packed", "inflated \xC2\xB5"},
                                              {"Plain", "\xE2\x9C\x93"},
                                              {"Packed too", "\xE2\x9C\x93 packed"}}));
}

// A text chunk that is not of its form, or that would make the reader hold
// more than it should, is left out and the picture read.
TEST(PngTextTest, TextChunksPastTheBoundsOrNotOfTheirFormAreLeftOut) {
  const std::string kept = Chunk("tEXt", "Kept" + kNul + "yes");
  const std::string png =
      WithChunks(EncodePalettePng(TwoPixels()), kept,
                 Chunk("tEXt", "Long" + kNul + std::string((1 << 20) + 1, 'a')) +
                     Chunk("zTXt", "Bomb" + kNul + kNul + Deflated(std::string((1 << 20) + 1, 'a'))) +
                     Chunk("zTXt", "Not zlib" + kNul + kNul + "plain") +
                     Chunk("zTXt", "Method 1" + kNul + "\x01" + Deflated("a")) +
                     Chunk("iTXt", "Flag 2" + kNul + "\x02" + kNul + kNul + kNul + "a") +
                     Chunk("tEXt", kNul + "no keyword") + Chunk("iTXt", "Cut" + kNul + kNul));
  const PngRead read = ReadAny(png);
  ASSERT_EQ(read.status, PngRead::Status::kRead);
  EXPECT_EQ(read.texts, (std::vector<PngText>{{"Kept", "yes"}}));
}

TEST(PngTextTest, OnlyTheFirstEightTextChunksAreKept) {
  std::string chunks;
  std::vector<PngText> first_eight;
  for (int i = 0; i < 12; ++i) {
    chunks += Chunk("tEXt", "Key " + std::to_string(i) + kNul + "text");
    if (i < 8) first_eight.push_back({"Key " + std::to_string(i), "text"});
  }
  const PngRead read = ReadAny(WithChunks(EncodePalettePng(TwoPixels()), chunks, ""));
  ASSERT_EQ(read.status, PngRead::Status::kRead);
  EXPECT_EQ(read.texts, first_eight);
}

TEST(PngReadTest, TheSizeIsAskedBeforeAnyRowIsDecoded) {
  const std::string png = EncodePalettePng(TwoPixels());
  int rows = 0;
  std::vector<std::pair<int, int>> asked;
  const auto row = [&rows](int, const uint32_t*) { ++rows; };
  const PngRead refused = ReadPng(
      png,
      [&asked](int width, int height) {
        asked.emplace_back(width, height);
        return false;
      },
      row);
  EXPECT_EQ(refused.status, PngRead::Status::kOtherSize);
  EXPECT_EQ(refused.width, 2);
  EXPECT_EQ(refused.height, 1);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(rows, 0);

  std::vector<uint32_t> pixels;
  const PngRead read = ReadPng(
      png, [](int, int) { return true; },
      [&pixels](int, const uint32_t* line) { pixels.assign(line, line + 2); });
  EXPECT_EQ(read.status, PngRead::Status::kRead);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000000, kWhite}));
}

// --- The pixels' compressed data ---

// A zlib stream as an encoder might write one: the rows, then `pieces`
// megabytes of zeros more (each piece a kilobyte of repeats), then
// `empty_blocks` empty stored blocks, and the check of all it holds.
std::string ZlibStream(const std::string& rows, int pieces, int empty_blocks) {
  z_stream stream{};
  deflateInit(&stream, 9);
  std::string out;
  const auto deflate_all = [&stream, &out](const std::string& in, int flush) {
    std::string produced;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    do {
      char buffer[65536];
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      produced.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    return produced;
  };
  out = deflate_all(rows, Z_SYNC_FLUSH);
  uLong check = adler32(1, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uInt>(rows.size()));
  const std::string megabyte(1 << 20, '\0');
  const uLong megabyte_check =
      adler32(1, reinterpret_cast<const Bytef*>(megabyte.data()), static_cast<uInt>(megabyte.size()));
  // After a first megabyte the window holds only zeros, so the next piece's
  // bytes stand for any megabyte of zeros after it.
  if (pieces > 0) out += deflate_all(megabyte, Z_SYNC_FLUSH);
  const std::string piece = pieces > 1 ? deflate_all(megabyte, Z_SYNC_FLUSH) : "";
  for (int i = 0; i < pieces; ++i) check = adler32_combine(check, megabyte_check, megabyte.size());
  for (int i = 1; i < pieces; ++i) out += piece;
  deflateEnd(&stream);
  for (int i = 0; i < empty_blocks; ++i) out += std::string("\x00\x00\x00\xFF\xFF", 5);
  out += std::string("\x03\x00", 2);  // an empty last block of fixed codes
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(check >> shift);
  return out;
}

// A grey picture of 8 bits, 128x128, its rows all zero, the data in one
// IDAT chunk.
std::string GreyPicture(const std::string& idat) {
  const std::string header = std::string("\0\0\0\x80\0\0\0\x80\x08\0\0\0\0", 13);
  return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", idat) +
         Chunk("IEND", "");
}

struct PixelDataCase {
  const char* name;
  int rows;    // rows of pixels in the stream, of the picture's 128
  int pieces;  // megabytes of zeros past them
  int empty_blocks;
  PngRead::Status status;  // and the rows handed on before it is known
  int rows_read;
};

class PixelDataTest : public ::testing::TestWithParam<PixelDataCase> {};

TEST_P(PixelDataTest, DataPastTheRowsIsRefusedUninflated) {
  const PixelDataCase& c = GetParam();
  const std::string rows(static_cast<size_t>(c.rows) * 129, '\0');
  int rows_read = 0;
  const PngRead read = ReadPng(
      GreyPicture(ZlibStream(rows, c.pieces, c.empty_blocks)), [](int, int) { return true; },
      [&rows_read](int, const uint32_t*) { ++rows_read; });
  EXPECT_EQ(read.status, c.status);
  EXPECT_EQ(rows_read, c.rows_read);
}

// 15 megabytes of data past the rows inflate to 15 gigabytes: libpng would
// take half a minute over them.
const PixelDataCase kPixelData[] = {
    {"JustTheRows", 128, 0, 0, PngRead::Status::kRead, 128},
    {"EmptyClosingBlocks", 128, 0, 100, PngRead::Status::kRead, 128},
    {"TooFewRows", 100, 0, 0, PngRead::Status::kBroken, 100},
    {"AMegabytePast", 128, 1, 0, PngRead::Status::kBroken, 0},
    {"FifteenThousandMegabytesPast", 128, 15000, 0, PngRead::Status::kBroken, 0},
    {"MegabytesOfEmptyBlocks", 128, 0, (3 << 20) / 5, PngRead::Status::kBroken, 0},
};

INSTANTIATE_TEST_SUITE_P(Streams, PixelDataTest, ::testing::ValuesIn(kPixelData),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PixelDataTest, StoredAndInterlacedPicturesAreRead) {
  std::vector<uint8_t> pixels(300 * 200 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 300);
  for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
    std::string png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(
        writer, &png,
        [](png_structp p, png_bytep data, png_size_t length) {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_compression_level(writer, 0);
    png_set_IHDR(writer, info, 300, 200, 8, PNG_COLOR_TYPE_RGB, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    for (size_t y = 0; y < 200; ++y) rows.push_back(pixels.data() + y * 900);
    png_set_rows(writer, info, rows.data());
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    std::vector<uint32_t> read_pixels;
    const PngRead read = ReadPng(
        png, [](int, int) { return true; },
        [&read_pixels](int, const uint32_t* line) {
          read_pixels.insert(read_pixels.end(), line, line + 300);
        });
    ASSERT_EQ(read.status, PngRead::Status::kRead) << interlace;
    ASSERT_EQ(read_pixels.size(), 300u * 200u);
    EXPECT_EQ(read_pixels[301], 0xFF000000 | static_cast<uint32_t>(pixels[903]) << 16 |
                                    static_cast<uint32_t>(pixels[904]) << 8 | pixels[905]);
  }
}

}  // namespace
}  // namespace platform
