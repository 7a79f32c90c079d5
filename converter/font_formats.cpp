#include "converter/font_formats.h"

#include <algorithm>
#include <cctype>

#include "adapter/text_console.h"
#include "fontfile/bdf_font.h"
#include "fontfile/cpi_font.h"
#include "fontfile/font_header.h"
#include "fontfile/png_sheet.h"
#include "fontfile/psf_font.h"
#include "fontfile/text_fonts.h"
#include "platform/compression/gzip.h"
#include "platform/display/png_image.h"
#include "platform/dos/program.h"

namespace converter {
namespace {

using fontfile::BitmapFont;
using fontfile::FontRead;

// A PNG that libpng could not write means memory ran out: DOS's heap overflow.
constexpr int kHeapOverflow = 203;
constexpr int kBareGlyphs[] = {256, 512};

struct Extension {
  std::string_view extension;
  Format format;
};

constexpr Extension kExtensions[] = {
    {".psf", Format::kPsf1}, {".psfu", Format::kPsf1}, {".psf2", Format::kPsf2}, {".bdf", Format::kBdf},
    {".png", Format::kPng},  {".hex", Format::kHex},   {".h", Format::kC},       {".c", Format::kC},
    {".raw", Format::kDos},
};
constexpr std::string_view kGzipExtension = ".gz";

// Each line shorter than the screen's 80 columns.
constexpr std::string_view kFormatList[] = {
    "Formats: the input's is known by its content, the output's by its name.",
    "  TULKA  the editor's font file     in, out: any other name (8x16, 256 glyphs)",
    "  DOS    bare glyph bytes           in, out: any other name from TULKA, .raw",
    "  PSF    PC Screen Font 1 or 2      in, out: .psf .psfu .psf.gz .psfu.gz",
    "  PSF2   PC Screen Font 2           in, out: .psf2 .psf2.gz",
    "  BDF    X11 bitmap font            in, out: .bdf .bdf.gz",
    "  PNG    sheet of 16 glyphs a row   in, out: .png",
    "  HEX    GNU Unifont hex            in, out: .hex (8x16 and 16x16)",
    "  CPI    DOS code page file, .cp    in",
    "  C      C array of the glyphs      out: .h .c (8x16, 256 glyphs)",
    "  Inputs may be gzip-compressed. Sizes: 1 to 32 pixels wide and high, up to",
    "  512 glyphs, the Unicode table kept; TULKA and C take 256 glyphs of 8x16.",
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The last component of a name, letter case ignored.
std::string LowerBaseName(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  return Lower(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The extension of a base name, from its last dot on; a name that starts
// with its only dot has none.
std::string_view ExtensionOf(std::string_view base) {
  const size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return base.substr(dot);
}

std::optional<Format> KnownExtension(std::string_view extension) {
  for (const Extension& known : kExtensions) {
    if (known.extension == extension) return known.format;
  }
  return std::nullopt;
}

std::string Bytes(const void* data, size_t size) { return {static_cast<const char*>(data), size}; }

std::string EncodeNative(const BitmapFont& font) {
  const fontfile::FontFileHeader header = fontfile::MakeFontFileHeader();
  std::string out = Bytes(header.data(), header.size()) + Bytes(font.bits.data(), font.bits.size());
  if (font.has_comment) out += Bytes(font.comment.data(), sizeof font.comment);
  return out;
}

std::string EncodeSheet(const BitmapFont& font) {
  std::string png = fontfile::WriteSheet(font);
  if (png.empty()) platform::RunError(kHeapOverflow, "cannot make the PNG picture");
  return png;
}

// PSF as asked by name: a font read from PSF2 stays PSF2, as does one that
// PSF1 cannot hold.
std::string EncodePsf(Format format, const BitmapFont& font) {
  const bool psf1 = format == Format::kPsf1 && font.psf.version != 2 && fontfile::FitsPsf1(font);
  return fontfile::WritePsf(font, psf1 ? 1 : 2);
}

std::string SizeLine(const BitmapFont& font) {
  return std::to_string(font.Count()) + " glyphs of " + fontfile::SizeName(font.width, font.height);
}

Encoded Unfit(std::string_view format, std::string_view holds, const BitmapFont& font) {
  return {{}, "The font has " + SizeLine(font) + "; " + std::string(format) + " holds " + std::string(holds) + "."};
}

// The bare font's shapes that a length allows: 256 or 512 glyphs of a
// height from 1 to 32.
std::vector<std::pair<int, int>> BareShapes(size_t length, std::optional<int> height) {
  std::vector<std::pair<int, int>> shapes;
  for (const int count : kBareGlyphs) {
    if (length % static_cast<size_t>(count) != 0) continue;
    const size_t rows = length / static_cast<size_t>(count);
    if (rows < 1 || rows > fontfile::kMaxFontHeight) continue;
    if (height && static_cast<size_t>(*height) != rows) continue;
    shapes.emplace_back(count, static_cast<int>(rows));
  }
  return shapes;
}

FontRead BareFont(std::string_view bytes, int count, int height) {
  FontRead read;
  read.font = fontfile::BlankFont(8, height, count);
  std::copy_n(bytes.begin(), read.font.bits.size(), read.font.bits.begin());
  return read;
}

}  // namespace

Format InputFormat(const fontfile::FontFileHeader& first_bytes) {
  if (fontfile::IsFontFileHeader(first_bytes)) return Format::kNative;
  return InputFormatOf(Bytes(first_bytes.data(), first_bytes.size()));
}

Format InputFormatOf(std::string_view bytes) {
  if (fontfile::IsPsf1(bytes)) return Format::kPsf1;
  if (fontfile::IsPsf2(bytes)) return Format::kPsf2;
  if (fontfile::IsBdf(bytes)) return Format::kBdf;
  if (platform::IsPng(bytes)) return Format::kPng;
  if (platform::IsGzip(bytes)) return Format::kGzip;
  if (fontfile::IsCpi(bytes)) return Format::kCpi;
  if (fontfile::IsHex(bytes)) return Format::kHex;
  return Format::kDos;
}

Output OutputFormat(std::string_view name, Format input) {
  const std::string base = LowerBaseName(name);
  std::string_view extension = ExtensionOf(base);
  if (extension == kGzipExtension) {
    const std::string_view inner = ExtensionOf(std::string_view(base).substr(0, base.size() - kGzipExtension.size()));
    const std::optional<Format> format = KnownExtension(inner);
    if (format == Format::kPsf1 || format == Format::kPsf2 || format == Format::kBdf) return {*format, true};
  }
  if (const std::optional<Format> format = KnownExtension(extension)) return {*format};
  return {input == Format::kNative ? Format::kDos : Format::kNative};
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

FontRead DecodeFont(Format format, std::string_view bytes, const ReadChoice& choice, std::optional<int>& page) {
  switch (format) {
    case Format::kPsf1:
    case Format::kPsf2: return fontfile::ReadPsf(bytes);
    case Format::kBdf: return fontfile::ReadBdf(bytes);
    case Format::kPng: return fontfile::ReadSheet(bytes, choice.height);
    case Format::kHex: return fontfile::ReadHex(bytes);
    case Format::kCpi: {
      constexpr int kDefaultCpiHeight = 16;
      int page_used = 0;
      FontRead read = fontfile::ReadCpi(bytes, choice.height.value_or(kDefaultCpiHeight), choice.code_page, page_used);
      if (!read.Refused()) page = page_used;
      return read;
    }
    case Format::kDos: return DecodeBareFont(bytes, choice.height);
    default: return fontfile::Refused("The file holds no font that can be read.");
  }
}

FontRead DecodeBareFont(std::string_view bytes, std::optional<int> height) {
  constexpr size_t kNativeBytes = 4096;
  if (bytes.size() == kNativeBytes && (!height || *height == 16)) return BareFont(bytes, 256, 16);
  const std::vector<std::pair<int, int>> shapes = BareShapes(bytes.size(), height);
  if (shapes.size() == 1) return BareFont(bytes, shapes[0].first, shapes[0].second);
  // 256 glyphs of a text mode's height (8x8, 8x14) rather than 512 of half
  // of it; past 16 lines both are fonts that exist, and the user says which.
  constexpr int kTallestTextMode = 16;
  if (shapes.size() == 2 && shapes[0].second <= kTallestTextMode) return BareFont(bytes, 256, shapes[0].second);
  const std::string length = "The file of " + std::to_string(bytes.size()) + " bytes";
  if (shapes.size() == 2) {
    return fontfile::Refused(length + " is 256 glyphs of 8x" + std::to_string(shapes[0].second) + " or 512 of 8x" +
                             std::to_string(shapes[1].second) + ": give --height.");
  }
  // Longer than one font and of no shape: its first 4096 bytes, as always.
  if (!height && bytes.size() > kNativeBytes) return BareFont(bytes, 256, 16);
  if (height) {
    return fontfile::Refused(length + " is no bare font of height " + std::to_string(*height) + " (" +
                             std::to_string(256 * *height) + " or " + std::to_string(512 * *height) + " bytes).");
  }
  return fontfile::Refused(length + " is no bare font of 256 or 512 glyphs 1 to 32 high.");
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
      if (!native_size) return {{}, fontfile::SizeRefusal(font.Count(), font.width, font.height)};
      encoded.bytes = EncodeNative(font);
      break;
    case Format::kDos:
      if (font.width != 8) return Unfit("a bare font", "glyphs 8 pixels wide", font);
      encoded.bytes = Bytes(font.bits.data(), font.bits.size());
      break;
    case Format::kPsf1:
    case Format::kPsf2: encoded.bytes = EncodePsf(output.format, font); break;
    case Format::kBdf: encoded.bytes = fontfile::WriteBdf(font); break;
    case Format::kPng: encoded.bytes = EncodeSheet(font); break;
    case Format::kHex:
      if (!fontfile::FitsHex(font)) return Unfit("HEX", "glyphs of 8x16 and 16x16", font);
      encoded.bytes = fontfile::WriteHex(font);
      break;
    case Format::kC:
      if (!native_size) return Unfit("the C array", "256 glyphs of 8x16", font);
      encoded.bytes = fontfile::WriteCArray(font);
      break;
    case Format::kCpi:
    case Format::kGzip: break;
  }
  if (output.gzip) encoded.bytes = platform::Gzip(encoded.bytes);
  return encoded;
}

void ShowFormats() {
  for (const std::string_view line : kFormatList) adapter::WriteLine(line);
  adapter::WriteLine();
}

}  // namespace converter
