// The BDF reader: any text is read or refused with a line; a font that is
// read writes out as BDF and reads back to the same glyphs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fontfile/bdf_font.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fontfile::ForeignFont font = fontfile::ReadBdf(bytes);
  if (font.Refused()) return 0;
  const fontfile::ForeignFont again = fontfile::ReadBdf(fontfile::WriteBdf(font.glyphs, font.comment));
  fuzzing::Require(!again.Refused() && again.glyphs == font.glyphs, "a written BDF reads back");
  return 0;
}
