#include "converter/font_formats.h"

#include <algorithm>
#include <cctype>

#include "adapter/text_console.h"
#include "fontfile/bdf_font.h"
#include "fontfile/font_header.h"
#include "fontfile/png_sheet.h"
#include "fontfile/psf_font.h"
#include "fontfile/text_fonts.h"
#include "platform/compression/gzip.h"
#include "platform/display/png_image.h"
#include "platform/dos/program.h"

namespace converter {
namespace {

using fontfile::ForeignFont;

// A PNG that libpng could not write means memory ran out: DOS's heap overflow.
constexpr int kHeapOverflow = 203;

struct Extension {
  std::string_view extension;
  Format format;
};

constexpr Extension kExtensions[] = {
    {".psf", Format::kPsf1}, {".psfu", Format::kPsf1}, {".psf2", Format::kPsf2}, {".bdf", Format::kBdf},
    {".png", Format::kPng},  {".hex", Format::kHex},   {".h", Format::kC},       {".c", Format::kC},
};

// Each line shorter than the screen's 80 columns.
constexpr std::string_view kFormatList[] = {
    "Formats: the input's is known by its content, the output's by its name.",
    "  TULKA  the editor's font file     in, out: any other name",
    "  DOS    the bare 4096 glyph bytes  in, out: any other name, from TULKA",
    "  PSF    PC Screen Font, Unicode    in, out: .psf .psfu (in: also gzipped)",
    "  PSF2   PC Screen Font 2, Unicode  in, out: .psf2 (in: also gzipped)",
    "  BDF    X11 bitmap font, comment   in, out: .bdf (in: also gzipped)",
    "  PNG    sheet of 16x16 glyphs      in, out: .png",
    "  HEX    GNU Unifont hex            out: .hex",
    "  C      C array of the glyphs      out: .h .c",
};

// The extension of the last component of a name, from its last dot on; a
// name that starts with its only dot has none.
std::string LowerExtension(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(base.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string Bytes(const void* data, size_t size) { return {static_cast<const char*>(data), size}; }

std::string EncodeNative(const fontfile::FontImage& glyphs, const fontfile::CommentBlock& comment,
                         bool has_comment) {
  const fontfile::FontFileHeader header = fontfile::MakeFontFileHeader();
  std::string out = Bytes(header.data(), header.size()) + Bytes(glyphs.data(), glyphs.size());
  if (has_comment) out += Bytes(comment.data(), sizeof comment);
  return out;
}

std::string EncodeSheet(const fontfile::FontImage& glyphs) {
  std::string png = fontfile::WriteSheet(glyphs);
  if (png.empty()) platform::RunError(kHeapOverflow, "cannot make the PNG picture");
  return png;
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
  return Format::kDos;
}

Format OutputFormat(std::string_view name, Format input) {
  const std::string extension = LowerExtension(name);
  for (const Extension& known : kExtensions) {
    if (known.extension == extension) return known.format;
  }
  return input == Format::kNative ? Format::kDos : Format::kNative;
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
    case Format::kGzip: return "gzip";
  }
  return {};
}

ForeignFont DecodeFont(Format format, std::string_view bytes) {
  switch (format) {
    case Format::kPsf1:
    case Format::kPsf2: return fontfile::ReadPsf(bytes);
    case Format::kBdf: return fontfile::ReadBdf(bytes);
    case Format::kPng: return fontfile::ReadSheet(bytes);
    default: return fontfile::Refusal("The file holds no font that can be read.");
  }
}

std::string EncodeFont(Format format, const fontfile::FontImage& glyphs, const fontfile::CommentBlock& comment,
                       bool has_comment) {
  switch (format) {
    case Format::kNative: return EncodeNative(glyphs, comment, has_comment);
    case Format::kPsf1: return fontfile::WritePsf1(glyphs);
    case Format::kPsf2: return fontfile::WritePsf2(glyphs);
    case Format::kBdf: return fontfile::WriteBdf(glyphs, has_comment ? comment : fontfile::CommentBlock{});
    case Format::kPng: return EncodeSheet(glyphs);
    case Format::kHex: return fontfile::WriteHex(glyphs);
    case Format::kC: return fontfile::WriteCArray(glyphs);
    case Format::kDos:
    case Format::kGzip: break;
  }
  return Bytes(glyphs.data(), glyphs.size());
}

void ShowFormats() {
  for (const std::string_view line : kFormatList) adapter::WriteLine(line);
  adapter::WriteLine();
}

}  // namespace converter
