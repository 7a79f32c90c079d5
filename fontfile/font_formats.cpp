#include "fontfile/font_formats.h"

#include <algorithm>

#include "fontfile/bdf_font.h"
#include "fontfile/cpi_font.h"
#include "fontfile/font_header.h"
#include "fontfile/png_sheet.h"
#include "fontfile/psf_font.h"
#include "fontfile/text_fonts.h"
#include "platform/compression/gzip.h"
#include "platform/display/png_image.h"
#include "platform/dos/program.h"

namespace fontfile {
namespace {

// A PNG that libpng could not write means memory ran out: DOS's heap overflow.
constexpr int kHeapOverflow = 203;
constexpr int kBareGlyphs[] = {256, 512};

std::string Bytes(const void* data, size_t size) { return {static_cast<const char*>(data), size}; }

std::string EncodeNative(const BitmapFont& font) {
  const FontFileHeader header = MakeFontFileHeader();
  std::string out = Bytes(header.data(), header.size()) + Bytes(font.bits.data(), font.bits.size());
  if (font.has_comment) out += Bytes(font.comment.data(), sizeof font.comment);
  return out;
}

std::string EncodeSheet(const BitmapFont& font) {
  std::string png = WriteSheet(font);
  if (png.empty()) platform::RunError(kHeapOverflow, "cannot make the PNG picture");
  return png;
}

// PSF as asked by name: a font read from PSF2 stays PSF2, as does one that
// PSF1 cannot hold.
std::string EncodePsf(Format format, const BitmapFont& font) {
  const bool psf1 = format == Format::kPsf1 && font.psf.version != 2 && FitsPsf1(font);
  return WritePsf(font, psf1 ? 1 : 2);
}

std::string SizeLine(const BitmapFont& font) {
  return std::to_string(font.Count()) + " glyphs of " + SizeName(font.width, font.height);
}

Encoded Unfit(std::string_view format, std::string_view holds, const BitmapFont& font) {
  return {
      {},
      "The font has " + SizeLine(font) + "; " + std::string(format) + " holds " + std::string(holds) + "."};
}

FontRead BareFont(std::string_view bytes, BareShape shape) {
  FontRead read;
  read.font = BlankFont(8, shape.height, shape.count);
  std::copy_n(bytes.begin(), read.font.bits.size(), read.font.bits.begin());
  return read;
}

}  // namespace

Format InputFormat(const FontFileHeader& first_bytes) {
  if (IsFontFileHeader(first_bytes)) return Format::kNative;
  return InputFormatOf(Bytes(first_bytes.data(), first_bytes.size()));
}

Format InputFormatOf(std::string_view bytes) {
  if (IsPsf1(bytes)) return Format::kPsf1;
  if (IsPsf2(bytes)) return Format::kPsf2;
  if (IsBdf(bytes)) return Format::kBdf;
  if (platform::IsPng(bytes)) return Format::kPng;
  if (platform::IsGzip(bytes)) return Format::kGzip;
  if (IsCpi(bytes)) return Format::kCpi;
  if (IsHex(bytes)) return Format::kHex;
  return Format::kDos;
}

std::string_view FormatName(Format format) {
  switch (format) {
    case Format::kNative: return "TULKA";
    case Format::kDos: return "DOS";
    case Format::kPsf1: return "PSF";
    case Format::kPsf2: return "PSF2";
    case Format::kBdf: return "BDF";
    case Format::kPng: return "PNG";
    case Format::kHex: return "HEX";
    case Format::kC: return "C";
    case Format::kCpi: return "CPI";
    case Format::kGzip: return "gzip";
  }
  return {};
}

Inflated InflateFontFile(std::string_view gzip_bytes) {
  Inflated inflated;
  const platform::GunzipResult result = platform::Gunzip(gzip_bytes, kLargestFontFile, inflated.bytes);
  if (result == platform::GunzipResult::kBroken) inflated.refusal = "The gzip file is damaged.";
  if (result == platform::GunzipResult::kTooLarge) {
    inflated.refusal = "The gzip file holds more than 16 MB; no font is that large.";
  }
  return inflated;
}

FontRead DecodeFont(Format format, std::string_view bytes, const ReadChoice& choice,
                    std::optional<int>& page) {
  switch (format) {
    case Format::kPsf1:
    case Format::kPsf2: return ReadPsf(bytes);
    case Format::kBdf: return ReadBdf(bytes);
    case Format::kPng: return ReadSheet(bytes, choice.height);
    case Format::kHex: return ReadHex(bytes);
    case Format::kCpi: {
      constexpr int kDefaultCpiHeight = 16;
      int page_used = 0;
      FontRead read = ReadCpi(bytes, choice.height.value_or(kDefaultCpiHeight), choice.code_page, page_used);
      if (!read.Refused()) page = page_used;
      return read;
    }
    case Format::kDos: return DecodeBareFont(bytes, choice.height);
    default: return Refused("The file holds no font that can be read.");
  }
}

std::vector<BareShape> BareShapes(size_t length, std::optional<int> height) {
  std::vector<BareShape> shapes;
  for (const int count : kBareGlyphs) {
    if (length % static_cast<size_t>(count) != 0) continue;
    const size_t rows = length / static_cast<size_t>(count);
    if (rows < 1 || rows > kMaxFontHeight) continue;
    if (height && static_cast<size_t>(*height) != rows) continue;
    shapes.push_back({count, static_cast<int>(rows)});
  }
  return shapes;
}

FontRead DecodeBareFont(std::string_view bytes, std::optional<int> height) {
  constexpr size_t kNativeBytes = 4096;
  if (bytes.size() == kNativeBytes && (!height || *height == 16)) return BareFont(bytes, {256, 16});
  const std::vector<BareShape> shapes = BareShapes(bytes.size(), height);
  if (shapes.size() == 1) return BareFont(bytes, shapes[0]);
  // 256 glyphs of a text mode's height (8x8, 8x14) rather than 512 of half
  // of it; past 16 lines both are fonts that exist, and the user says which.
  constexpr int kTallestTextMode = 16;
  if (shapes.size() == 2 && shapes[0].height <= kTallestTextMode) return BareFont(bytes, shapes[0]);
  const std::string length = "The file of " + std::to_string(bytes.size()) + " bytes";
  if (shapes.size() == 2) {
    return Refused(length + " is 256 glyphs of 8x" + std::to_string(shapes[0].height) + " or 512 of 8x" +
                   std::to_string(shapes[1].height) + ": give --height.");
  }
  // Longer than one font and of no shape: its first 4096 bytes, as always.
  if (!height && bytes.size() > kNativeBytes) return BareFont(bytes, {256, 16});
  if (height) {
    return Refused(length + " is no bare font of height " + std::to_string(*height) + " (" +
                   std::to_string(256 * *height) + " or " + std::to_string(512 * *height) + " bytes).");
  }
  return Refused(length + " is no bare font of 256 or 512 glyphs 1 to 32 high.");
}

bool HoldsTable(Format format) {
  switch (format) {
    case Format::kPsf1:
    case Format::kPsf2:
    case Format::kBdf:
    case Format::kPng:
    case Format::kHex: return true;
    default: return false;
  }
}

Encoded EncodeFont(const Output& output, const BitmapFont& font) {
  const bool native_size = font.IsNativeSize();
  Encoded encoded;
  switch (output.format) {
    case Format::kNative:
      if (!native_size) return {{}, SizeRefusal(font.Count(), font.width, font.height)};
      encoded.bytes = EncodeNative(font);
      break;
    case Format::kDos:
      if (font.width != 8) return Unfit("a bare font", "glyphs 8 pixels wide", font);
      encoded.bytes = Bytes(font.bits.data(), font.bits.size());
      break;
    case Format::kPsf1:
    case Format::kPsf2: encoded.bytes = EncodePsf(output.format, font); break;
    case Format::kBdf: encoded.bytes = WriteBdf(font); break;
    case Format::kPng: encoded.bytes = EncodeSheet(font); break;
    case Format::kHex:
      if (!FitsHex(font)) return Unfit("HEX", "glyphs of 8x16 and 16x16", font);
      encoded.bytes = WriteHex(font);
      break;
    case Format::kC:
      if (!native_size) return Unfit("the C array", "256 glyphs of 8x16", font);
      encoded.bytes = WriteCArray(font);
      break;
    case Format::kCpi:
    case Format::kGzip: break;
  }
  if (output.gzip) encoded.bytes = platform::Gzip(encoded.bytes);
  return encoded;
}

}  // namespace fontfile
