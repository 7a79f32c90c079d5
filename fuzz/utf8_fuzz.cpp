// UTF-8 decoding, used for key scripts, command-line parameters and terminal
// input: each step takes only well-formed characters, and what it accepts is
// exactly the encoding of the code point it gives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/codepage/cp866.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string cp866 = platform::Utf8ToCp866(text);
  fuzzing::Require(cp866.size() <= size, "never more bytes out than in");
  size_t characters = 0;
  while (!text.empty()) {
    const platform::Utf8Step step = platform::DecodeUtf8(text);
    fuzzing::Require(step.bytes >= -3 && step.bytes <= 4, "a step is at most one character long");
    if (step.bytes == 0) {
      fuzzing::Require(text.size() < 4, "only a cut-off end waits for more");
      ++characters;
      break;
    }
    if (step.bytes > 0) {
      std::string encoded;
      platform::AppendUtf8(encoded, step.code_point);
      fuzzing::Require(text.substr(0, static_cast<size_t>(step.bytes)) == encoded,
                       "an accepted character is the encoding of its code point");
    }
    const size_t taken = static_cast<size_t>(step.bytes > 0 ? step.bytes : -step.bytes);
    fuzzing::Require(taken <= text.size(), "a step stays within the text");
    text.remove_prefix(taken);
    ++characters;
  }
  fuzzing::Require(cp866.size() == characters,
                   "one code page 866 byte for each character or broken sequence");
  return 0;
}
