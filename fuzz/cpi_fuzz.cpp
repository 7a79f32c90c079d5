// The code page file reader: any bytes are read or refused with a line, never
// read past their end, whatever height and page are asked for; a font that is
// read is 8 wide, of the height asked, 256 glyphs without a table, of the
// page asked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fontfile/cpi_font.h"
#include "fuzz/fuzz_support.h"

namespace {

void Read(std::string_view bytes, int height, std::optional<int> page) {
  int page_used = -1;
  const fontfile::FontRead read = fontfile::ReadCpi(bytes, height, page, page_used);
  if (read.Refused()) return;
  const fontfile::BitmapFont& font = read.font;
  fuzzing::Require(font.width == 8 && font.height == height && font.Count() == 256 && !font.has_table,
                   "a code page font is 256 glyphs 8 wide of the height asked, without a table");
  fuzzing::Require(page_used >= 0 && (!page || *page == page_used), "the page read is the one asked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fontfile::IsCpi(bytes);
  for (const int height : {16, 14, 8, static_cast<int>(size % 40)}) Read(bytes, height, std::nullopt);
  Read(bytes, 16, 437);
  Read(bytes, 8, static_cast<int>(size % 1000));
  return 0;
}
