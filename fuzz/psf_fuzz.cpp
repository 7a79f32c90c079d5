// The PSF reader: any bytes are read or refused with a line, never read past
// their end; a font that is read writes out as PSF1 and PSF2 and reads back
// to the same glyphs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fontfile/psf_font.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fontfile::ForeignFont font = fontfile::ReadPsf(bytes);
  if (font.Refused()) return 0;
  fuzzing::Require(size >= 4 + 4096, "a font read holds 4096 glyph bytes");
  for (const auto& written : {fontfile::WritePsf1(font.glyphs), fontfile::WritePsf2(font.glyphs)}) {
    const fontfile::ForeignFont again = fontfile::ReadPsf(written);
    fuzzing::Require(!again.Refused() && again.glyphs == font.glyphs, "a written PSF reads back");
  }
  return 0;
}
