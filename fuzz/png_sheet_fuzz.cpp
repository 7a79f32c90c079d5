// The PNG sheet reader: any bytes are decoded by libpng or refused, a picture
// of a sheet's size gives glyphs, and the sheet of those glyphs, written as
// PNG, reads back to them, their count and their table. The bytes are read
// once as they are and once with a height asked for (one the input's length
// picks), which on a picture that is both 16 and 32 rows picks the rows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fontfile/png_sheet.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SameFont(const fontfile::BitmapFont& a, const fontfile::BitmapFont& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits && a.has_table == b.has_table &&
         a.names == b.names;
}

void ReadWriteRead(std::string_view bytes, std::optional<int> height) {
  const fontfile::FontRead read = fontfile::ReadSheet(bytes, height);
  if (read.Refused()) return;
  const std::string png = fontfile::WriteSheet(read.font);
  fuzzing::Require(!png.empty(), "the sheet of any font read is written");
  const fontfile::FontRead back = fontfile::ReadSheet(png);
  fuzzing::Require(!back.Refused() && SameFont(back.font, read.font), "a written sheet reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadWriteRead(bytes, std::nullopt);
  ReadWriteRead(bytes, static_cast<int>(1 + size % 32));
  return 0;
}
