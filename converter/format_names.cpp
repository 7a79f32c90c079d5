#include "converter/format_names.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "adapter/text_console.h"

namespace converter {
namespace {

struct Extension {
  std::string_view extension;
  Format format;
};

constexpr Extension kExtensions[] = {
    {".psf", Format::kPsf1}, {".psfu", Format::kPsf1}, {".psf2", Format::kPsf2},
    {".bdf", Format::kBdf},  {".png", Format::kPng},   {".hex", Format::kHex},
    {".h", Format::kC},      {".c", Format::kC},       {".raw", Format::kDos},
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

}  // namespace

Output OutputFormat(std::string_view name, Format input) {
  const std::string base = LowerBaseName(name);
  std::string_view extension = ExtensionOf(base);
  if (extension == kGzipExtension) {
    const std::string_view inner =
        ExtensionOf(std::string_view(base).substr(0, base.size() - kGzipExtension.size()));
    const std::optional<Format> format = KnownExtension(inner);
    if (format == Format::kPsf1 || format == Format::kPsf2 || format == Format::kBdf) return {*format, true};
  }
  if (const std::optional<Format> format = KnownExtension(extension)) return {*format};
  return {input == Format::kNative ? Format::kDos : Format::kNative};
}

void ShowFormats() {
  for (const std::string_view line : kFormatList) adapter::WriteLine(line);
  adapter::WriteLine();
}

}  // namespace converter
