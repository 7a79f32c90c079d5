// The header test: exactly the made header is recognised, whatever its last
// byte holds; no other 48 bytes are.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fontfile/font_header.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fontfile::FontFileHeader header{};
  std::copy_n(data, std::min(size, header.size()), header.begin());
  fontfile::FontFileHeader made = fontfile::MakeFontFileHeader();
  made.back() = header.back();
  fuzzing::Require(fontfile::IsFontFileHeader(header) == (header == made),
                   "a header is recognised exactly when it is the made one");
  return 0;
}
