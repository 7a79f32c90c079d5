#include "platform/display/png_image.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>

#include "platform/compression/gzip.h"

namespace platform {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

bool IsRegularFile(std::FILE* file) {
  struct stat status {};
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<png_color> PngColours(const std::vector<uint32_t>& colours) {
  std::vector<png_color> palette;
  palette.reserve(colours.size());
  for (const uint32_t colour : colours) {
    palette.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                       static_cast<png_byte>(colour)});
  }
  return palette;
}

// A picture of at most 256 colours (every screen picture is one)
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
      const size_t index =
          static_cast<size_t>(std::find(colours.begin(), colours.end(), colour) - colours.begin());
      if (index == colours.size()) {
        if (colours.size() == 256) return {};
        colours.push_back(colour);
      }
      last_colour = colour;
      last_index = static_cast<png_byte>(index);
    }
    out.indices[i] = last_index;
  }
  out.palette = PngColours(colours);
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

// libpng reports an error by jumping back to the setjmp in WriteRows or
// ReadRows; nothing is printed, the caller decides what to say.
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

// What WriteRows writes: RGB, or palette indices with their palette, and the
// text chunks.
struct Rows {
  int width = 0;
  int height = 0;
  int bit_depth = 8;
  int colour_type = PNG_COLOR_TYPE_RGB;
  const png_byte* samples = nullptr;
  size_t row_bytes = 0;
  bool unpacked = false;  // one byte an index, for libpng to pack to bit_depth
  const png_color* palette = nullptr;
  int colours = 0;
  const png_text* texts = nullptr;
  int text_count = 0;
};

// Holds no object with a destructor, since an error leaves it by longjmp.
bool WriteRows(png_structp png, png_infop info, std::string* out, const Rows& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToString, FlushNothing);
  // Flat areas of a few colours: filters gain nothing, trying them costs time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height),
               rows.bit_depth, rows.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (rows.palette != nullptr) png_set_PLTE(png, info, rows.palette, rows.colours);
  if (rows.text_count > 0) png_set_text(png, info, rows.texts, rows.text_count);
  // With a colour for every index there is none past the palette's end to
  // look for.
  if (rows.colours == 1 << rows.bit_depth) png_set_check_for_invalid_index(png, 0);
  // Pictures of flat areas: the quickest level makes the file a fifth larger
  // than the default and takes a third less time; a smaller hash table than
  // the default (memory level 8) is quicker still for them and touches fewer
  // pages.
  png_set_compression_level(png, 1);
  png_set_compression_mem_level(png, 6);
  png_write_info(png, info);
  if (rows.unpacked) png_set_packing(png);
  for (int y = 0; y < rows.height; ++y)
    png_write_row(png, rows.samples + static_cast<size_t>(y) * rows.row_bytes);
  png_write_end(png, info);
  return true;
}

// The texts as libpng takes them, pointing into `texts`: compressed iTXt.
std::vector<png_text> PngTexts(std::vector<PngText>& texts) {
  std::vector<png_text> chunks;
  for (PngText& text : texts) {
    png_text chunk{};
    chunk.compression = PNG_ITXT_COMPRESSION_zTXt;
    chunk.key = text.keyword.data();
    chunk.text = text.text.data();
    chunk.itxt_length = text.text.size();
    chunks.push_back(chunk);
  }
  return chunks;
}

std::string Write(const Rows& rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  const bool written = info != nullptr && WriteRows(png, info, &out, rows);
  png_destroy_write_struct(&png, &info);
  return written ? out : std::string();
}

// The bytes of a PNG in memory, read by libpng from the front.
struct Source {
  std::string_view bytes;
  size_t offset = 0;
};

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->offset) png_error(png, "the PNG ends early");
  std::copy_n(source->bytes.data() + source->offset, length, data);
  source->offset += length;
}

// Asks libpng for 8-bit pixels laid out in memory as 0xAARRGGBB values: every
// colour type and depth expanded to RGB, transparency to alpha, opaque where
// there is none, 16 bits scaled to 8, and the colours brought to sRGB when
// the file states another gamma.
void AskForPixels(png_structp png) {
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
  }
}

// The colours of a palette picture's indices as 0xAARRGGBB, transparency from
// its tRNS chunk. An index past the palette's end is opaque black, as libpng
// itself expands one.
using Colours = std::array<uint32_t, 256>;

Colours PaletteColours(png_structp png, png_infop info) {
  Colours colours;
  colours.fill(0xFF000000);
  png_colorp palette = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &palette, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  png_get_tRNS(png, info, &alpha, &alphas, nullptr);
  for (int i = 0; i < std::min(count, 256); ++i) {
    const uint32_t a = i < alphas ? alpha[i] : 0xFF;
    colours[static_cast<size_t>(i)] = a << 24 | static_cast<uint32_t>(palette[i].red) << 16 |
                                      static_cast<uint32_t>(palette[i].green) << 8 | palette[i].blue;
  }
  return colours;
}

// The text chunks are kept by libpng as they stand in the file, as chunks it
// does not know, and taken apart here: libpng's own reading of them would
// keep an uncompressed one however long, with a copy besides. The bounds:
// the longest chunk besides the pixels that libpng keeps (and the longest
// text once inflated), and the count of text chunks kept (libpng keeps two
// fewer than the figure it is given).
constexpr png_alloc_size_t kLongestChunk = 1 << 20;
constexpr int kTextsKept = 8;
constexpr png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
constexpr int kTextChunkKinds = 3;

// Reads the PNG's header; its size goes into `read`. Holds no object with a
// destructor, since an error leaves it by longjmp.
bool ReadHeader(png_structp png, png_infop info, Source* source, PngRead* read) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, ReadFromSource);
  png_set_chunk_malloc_max(png, kLongestChunk);
  png_set_chunk_cache_max(png, kTextsKept + 2);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTextChunks, kTextChunkKinds);
  png_read_info(png, info);
  read->width = static_cast<int>(std::min<png_uint_32>(png_get_image_width(png, info), 0x7FFFFFFF));
  read->height = static_cast<int>(std::min<png_uint_32>(png_get_image_height(png, info), 0x7FFFFFFF));
  return true;
}

// The pixels of each of the 256 bytes of a row of palette indices, `bits` to
// an index, the leftmost in the highest bits: 8 / bits pixels a byte.
std::vector<uint32_t> BytePixels(const Colours& colours, int bits) {
  const unsigned mask = (1u << bits) - 1;
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(256 * 8 / bits));
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (int shift = 8 - bits; shift >= 0; shift -= bits) pixels.push_back(colours[(byte >> shift) & mask]);
  }
  return pixels;
}

// Where ReadRows puts what libpng decodes: the samples of one row, or for an
// interlaced picture (whose passes each fill in some pixels of every row) of
// all rows; and the row's pixels when the samples are palette indices, which
// are looked up here a byte at a time rather than unpacked and expanded by
// libpng at several times the cost.
struct RowBuffers {
  bool interlaced = false;
  const uint32_t* byte_pixels = nullptr;  // null: libpng delivers the pixels
  int bits = 8;
  uint32_t* samples = nullptr;
  uint32_t* line = nullptr;
};

template <size_t kPerByte>
void LookUpBytes(const png_byte* samples, const uint32_t* byte_pixels, size_t width, uint32_t* line) {
  size_t x = 0;
  for (; x + kPerByte <= width; x += kPerByte)
    std::copy_n(byte_pixels + *samples++ * kPerByte, kPerByte, line + x);
  if (x < width) std::copy_n(byte_pixels + *samples * kPerByte, width - x, line + x);
}

// The row's pixels from its samples.
void LookUp(const png_byte* samples, const RowBuffers& buffers, size_t width) {
  switch (buffers.bits) {
    case 1: return LookUpBytes<8>(samples, buffers.byte_pixels, width, buffers.line);
    case 2: return LookUpBytes<4>(samples, buffers.byte_pixels, width, buffers.line);
    case 4: return LookUpBytes<2>(samples, buffers.byte_pixels, width, buffers.line);
    default: return LookUpBytes<1>(samples, buffers.byte_pixels, width, buffers.line);
  }
}

// Hands each row to `row` once it is whole. Holds no object with a
// destructor, since an error leaves it by longjmp.
bool ReadRows(png_structp png, png_infop info, const RowBuffers& buffers, const PngRow& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const size_t width = png_get_image_width(png, info);
  const int height = static_cast<int>(png_get_image_height(png, info));
  const bool indexed = buffers.byte_pixels != nullptr;
  if (indexed) {
    // Every index has a colour in the table, so libpng's count of indices
    // past the palette's end (which it would only warn of) is not needed.
    png_set_check_for_invalid_index(png, 0);
  } else {
    AskForPixels(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t sample_bytes = indexed ? (width * static_cast<size_t>(buffers.bits) + 7) / 8 : width * 4;
  if (png_get_rowbytes(png, info) != sample_bytes) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      png_bytep samples =
          reinterpret_cast<png_bytep>(buffers.samples) + (buffers.interlaced ? y * sample_bytes : 0);
      png_read_row(png, samples, nullptr);
      if (pass < passes - 1) continue;
      if (!indexed) {
        row(y, reinterpret_cast<const uint32_t*>(samples));
        continue;
      }
      LookUp(samples, buffers, width);
      row(y, buffers.line);
    }
  }
  png_read_end(png, info);
  return true;
}

// Latin-1 (tEXt, zTXt and every keyword) as UTF-8.
std::string Utf8OfLatin1(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The part of `data` up to its next NUL, taken off it; nullopt when there is
// no NUL.
std::optional<std::string_view> TakeString(std::string_view& data) {
  const size_t end = data.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view part = data.substr(0, end);
  data.remove_prefix(end + 1);
  return part;
}

// The text of a zTXt or iTXt chunk: compression method 0, zlib data.
std::optional<std::string> Inflated(char method, std::string_view data) {
  std::string text;
  if (method != 0 || InflateZlib(data, kLongestChunk, text) != GunzipResult::kDone) return std::nullopt;
  return text;
}

// The text of a tEXt, zTXt or iTXt chunk after its keyword.
std::optional<std::string> TextOf(std::string_view kind, std::string_view data) {
  if (kind == "tEXt") return Utf8OfLatin1(data);
  if (data.size() < 2) return std::nullopt;
  if (kind == "zTXt") {
    std::optional<std::string> text = Inflated(data[0], data.substr(1));
    return text ? std::optional(Utf8OfLatin1(*text)) : std::nullopt;
  }
  // iTXt: the compression flag and method, the language, the keyword
  // translated, then the text in UTF-8.
  const char flag = data[0];
  const char method = data[1];
  data.remove_prefix(2);
  if (!TakeString(data) || !TakeString(data) || (flag != 0 && flag != 1)) return std::nullopt;
  if (flag == 0) return std::string(data);
  return Inflated(method, data);
}

// The text chunks libpng kept, in file order; a chunk that is not of its
// form (no keyword, a compression unknown, data that does not inflate) is
// left out, as libpng leaves out such a chunk.
std::vector<PngText> TextsOf(png_structp png, png_infop info) {
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(png, info, &chunks);
  std::vector<PngText> texts;
  for (int i = 0; i < count; ++i) {
    std::string_view data(reinterpret_cast<const char*>(chunks[i].data), chunks[i].size);
    const std::optional<std::string_view> keyword = TakeString(data);
    if (!keyword || keyword->empty()) continue;
    std::optional<std::string> text = TextOf(reinterpret_cast<const char*>(chunks[i].name), data);
    if (text) texts.push_back({Utf8OfLatin1(*keyword), std::move(*text)});
  }
  return texts;
}

// --- The pixels' compressed data, judged before libpng decodes it ---

// The bytes the rows take once inflated: a filter byte and the samples of
// each row, of each of Adam7's seven passes for an interlaced picture (a
// pass of no pixel across or down takes none).
size_t FilteredBytes(png_structp png, png_infop info) {
  const size_t width = png_get_image_width(png, info);
  const size_t height = png_get_image_height(png, info);
  const size_t bits = static_cast<size_t>(png_get_bit_depth(png, info)) * png_get_channels(png, info);
  const auto rows_of = [bits](size_t across, size_t down) {
    return across == 0 ? 0 : down * (1 + (across * bits + 7) / 8);
  };
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) return rows_of(width, height);
  constexpr std::array<size_t, 7> kFirstX = {0, 4, 0, 2, 0, 1, 0};
  constexpr std::array<size_t, 7> kStepX = {8, 8, 4, 4, 2, 2, 1};
  constexpr std::array<size_t, 7> kFirstY = {0, 0, 4, 0, 2, 0, 1};
  constexpr std::array<size_t, 7> kStepY = {8, 8, 8, 4, 4, 2, 2};
  size_t bytes = 0;
  for (size_t pass = 0; pass < 7; ++pass) {
    const size_t across = (width + kStepX[pass] - 1 - kFirstX[pass]) / kStepX[pass];
    const size_t down = (height + kStepY[pass] - 1 - kFirstY[pass]) / kStepY[pass];
    bytes += rows_of(across, down);
  }
  return bytes;
}

// The most compressed data that rows of that many bytes take from any
// encoder: stored, five bytes of block header to a block, or in fixed codes
// at up to nine bits a byte, with room for zlib's header and check and empty
// closing blocks. Inflating more, block header after block header, would
// cost time for no pixel.
size_t MostCompressedBytes(size_t filtered) { return filtered + filtered / 4 + 4096; }

uint32_t BigEndian(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint8_t>(bytes[at + 3]);
}

// The data of the file's first run of IDAT chunks, joined as libpng reads
// them, up to `most` bytes and one more: a longer run is refused unread.
// Walks the chunks as they stand; where one is cut short, libpng finds it.
std::string CompressedPixels(std::string_view bytes, size_t most) {
  std::string data;
  bool in_run = false;
  for (size_t at = kPngSignature.size(); at + 12 <= bytes.size() && data.size() <= most;) {
    const size_t length = std::min<size_t>(BigEndian(bytes, at), bytes.size() - at - 12);
    const bool pixels = bytes.substr(at + 4, 4) == "IDAT";
    if (in_run && !pixels) break;
    in_run = pixels;
    if (pixels) data.append(bytes.substr(at + 8, std::min(length, most + 1 - data.size())));
    at += 12 + length;
  }
  return data;
}

// Whether the picture's compressed data inflates to no more than its rows
// take, and is no longer than that many rows need. libpng inflates all of
// it, past the last row too, at up to a gigabyte a megabyte; a file whose
// data holds more than its rows is refused here, after inflating at most
// those rows' bytes and one more.
bool PixelDataFits(std::string_view bytes, size_t filtered) {
  const size_t most = MostCompressedBytes(filtered);
  const std::string data = CompressedPixels(bytes, most);
  if (data.size() > most) return false;
  std::string rows;
  return InflateZlib(data, filtered, rows) != GunzipResult::kTooLarge;
}

PngRead Read(png_structp png, png_infop info, std::string_view bytes, const PngSize& wanted,
             const PngRow& row) {
  PngRead read;
  Source source{bytes};
  if (!ReadHeader(png, info, &source, &read)) return read;
  if (!wanted(read.width, read.height)) {
    read.status = PngRead::Status::kOtherSize;
    return read;
  }
  if (!PixelDataFits(bytes, FilteredBytes(png, info))) return read;
  const int width = read.width;
  const int height = read.height;
  RowBuffers buffers{.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE};
  const size_t width_pixels = static_cast<size_t>(width);
  std::vector<uint32_t> samples(width_pixels * (buffers.interlaced ? static_cast<size_t>(height) : 1));
  std::vector<uint32_t> line;
  std::vector<uint32_t> byte_pixels;
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
    buffers.bits = png_get_bit_depth(png, info);
    byte_pixels = BytePixels(PaletteColours(png, info), buffers.bits);
    line.resize(width_pixels);
    buffers.byte_pixels = byte_pixels.data();
    buffers.line = line.data();
  }
  buffers.samples = samples.data();
  if (!ReadRows(png, info, buffers, row)) return read;
  read.status = PngRead::Status::kRead;
  read.texts = TextsOf(png, info);
  return read;
}

}  // namespace

std::string EncodePng(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const Indexed indexed = ToIndexed(pixels, count);
  if (indexed.indices.empty()) {
    const std::vector<png_byte> rgb = RgbBytes(pixels, count);
    return Write({.width = width,
                  .height = height,
                  .samples = rgb.data(),
                  .row_bytes = static_cast<size_t>(width) * 3});
  }
  const int colours = static_cast<int>(indexed.palette.size());
  return Write({.width = width,
                .height = height,
                .bit_depth = BitsPerIndex(colours),
                .colour_type = PNG_COLOR_TYPE_PALETTE,
                .samples = indexed.indices.data(),
                .row_bytes = static_cast<size_t>(width),
                .unpacked = true,
                .palette = indexed.palette.data(),
                .colours = colours});
}

std::string EncodePalettePng(const PalettePicture& picture) {
  const size_t row_bytes = (static_cast<size_t>(picture.width) * picture.bits + 7) / 8;
  if (picture.width <= 0 || picture.height <= 0 || picture.palette.empty() ||
      picture.palette.size() > (size_t{1} << picture.bits) ||
      picture.rows.size() != row_bytes * picture.height) {
    return {};
  }
  // Every index gets a colour, those past the given ones black.
  std::vector<png_color> palette = PngColours(picture.palette);
  palette.resize(size_t{1} << picture.bits, png_color{0, 0, 0});
  std::vector<PngText> texts = picture.texts;
  const std::vector<png_text> chunks = PngTexts(texts);
  return Write({.width = picture.width,
                .height = picture.height,
                .bit_depth = picture.bits,
                .colour_type = PNG_COLOR_TYPE_PALETTE,
                .samples = picture.rows.data(),
                .row_bytes = row_bytes,
                .palette = palette.data(),
                .colours = static_cast<int>(palette.size()),
                .texts = chunks.data(),
                .text_count = static_cast<int>(chunks.size())});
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

PngRead ReadPng(std::string_view bytes, const PngSize& wanted, const PngRow& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  PngRead read = info != nullptr ? Read(png, info, bytes, wanted, row) : PngRead{};
  png_destroy_read_struct(&png, &info, nullptr);
  return read;
}

bool IsPng(std::string_view bytes) { return bytes.starts_with(kPngSignature); }

}  // namespace platform
