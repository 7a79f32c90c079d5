// The PSF reader: any bytes are read or refused with a line, never read past
// their end; a font that is read writes out as PSF2, and as PSF1 when PSF1
// holds it, and reads back to the same glyphs and names; read back from its
// own version, it writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fontfile/psf_font.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SameFont(const fontfile::BitmapFont& a, const fontfile::BitmapFont& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits && a.has_table == b.has_table &&
         a.names == b.names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fontfile::FontRead read = fontfile::ReadPsf(bytes);
  if (read.Refused()) return 0;
  const fontfile::BitmapFont& font = read.font;
  fuzzing::Require(font.Count() >= 1 && font.Count() <= fontfile::kMaxFontGlyphs,
                   "a font read has 1 to 512 glyphs");
  for (const int version : {1, 2}) {
    if (version == 1 && !fontfile::FitsPsf1(font)) continue;
    const std::string written = fontfile::WritePsf(font, version);
    const fontfile::FontRead again = fontfile::ReadPsf(written);
    fuzzing::Require(!again.Refused() && SameFont(again.font, font), "a written PSF reads back");
    if (version == font.psf.version) {
      fuzzing::Require(fontfile::WritePsf(again.font, version) == written,
                       "a PSF read back writes the same bytes");
    }
  }
  return 0;
}
