// The PNG sheet reader: any bytes are decoded by libpng or refused, a picture
// of the sheet's size gives glyphs, and the sheet of those glyphs, written as
// PNG, reads back to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fontfile/png_sheet.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fontfile::ForeignFont font = fontfile::ReadSheet(bytes);
  if (font.Refused()) return 0;
  const std::string png = fontfile::WriteSheet(font.glyphs);
  fuzzing::Require(!png.empty(), "the sheet of any glyphs is written");
  const fontfile::ForeignFont back = fontfile::ReadSheet(png);
  fuzzing::Require(!back.Refused() && back.glyphs == font.glyphs, "a written sheet reads back");
  return 0;
}
