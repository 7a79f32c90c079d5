// The PNG sheet reader: any bytes are decoded by libpng or refused, a picture
// of the sheet's size gives glyphs, and the sheet of those glyphs, written as
// PNG, reads back to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/png_sheet.h"
#include "fuzz/fuzz_support.h"
#include "platform/display/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Pictures up to the sheet's size and a little more: larger ones only cost time.
  const platform::PngPicture picture = platform::DecodePng(bytes, 4 * fontfile::kSheetWidth * fontfile::kSheetHeight);
  if (picture.status != platform::PngPicture::Status::kRead) return 0;
  fuzzing::Require(picture.pixels.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height),
                   "a decoded picture has all its pixels");
  const fontfile::ForeignFont font = fontfile::ReadSheet(picture.pixels.data(), picture.width, picture.height);
  if (font.Refused()) return 0;
  const std::vector<uint32_t> sheet = fontfile::SheetPixels(font.glyphs);
  const std::string png = platform::EncodePng(sheet.data(), fontfile::kSheetWidth, fontfile::kSheetHeight);
  const platform::PngPicture again = platform::DecodePng(png, fontfile::kSheetWidth * fontfile::kSheetHeight);
  fuzzing::Require(again.status == platform::PngPicture::Status::kRead, "a written sheet decodes");
  const fontfile::ForeignFont back = fontfile::ReadSheet(again.pixels.data(), again.width, again.height);
  fuzzing::Require(!back.Refused() && back.glyphs == font.glyphs, "a written sheet reads back");
  return 0;
}
