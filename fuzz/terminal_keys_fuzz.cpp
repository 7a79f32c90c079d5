// The terminal's key decoder. Any bytes decode to the end once the Esc
// timeout has passed, each step within the bytes it was given, and bytes that
// arrive in two reads decode as they do in one: the first byte of the input
// says where the two reads part, the second how the terminal is set up (its
// erase and suspend characters, UTF-8, KOI8-R or ASCII).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/terminal_keys.h"

namespace {

using platform::DecodeTerminalInput;
using platform::KeyConventions;
using platform::TerminalCharset;
using platform::TerminalDecodeStep;
using platform::TerminalInput;

// Decodes what is pending as far as it goes and keeps the rest.
void Drain(std::string& pending, bool timed_out, const KeyConventions& conventions,
           std::vector<TerminalInput>& inputs) {
  while (!pending.empty()) {
    const TerminalDecodeStep step = DecodeTerminalInput(pending, timed_out, conventions);
    fuzzing::Require(step.consumed <= pending.size(), "a step stays within the bytes");
    if (timed_out) fuzzing::Require(step.consumed >= 1, "after the timeout every byte decodes");
    if (step.consumed == 0) return;
    inputs.push_back(step.input);
    pending.erase(0, step.consumed);
  }
}

std::vector<TerminalInput> Decode(const std::vector<std::string_view>& reads,
                                  const KeyConventions& conventions) {
  std::vector<TerminalInput> inputs;
  std::string pending;
  for (std::string_view read : reads) {
    pending.append(read);
    Drain(pending, false, conventions, inputs);
  }
  Drain(pending, true, conventions, inputs);
  return inputs;
}

KeyConventions ConventionsOf(uint8_t choice) {
  static const TerminalCharset kKoi8 = TerminalCharset::ForCodeset("KOI8-R");
  static const TerminalCharset kAscii = TerminalCharset::ForCodeset("ANSI_X3.4-1968");
  KeyConventions conventions;
  conventions.erase = (choice & 1) != 0 ? 8 : 0x7F;
  conventions.suspend = (choice & 2) != 0 ? 26 : 0;
  if ((choice & 12) == 4) conventions.charset = &kKoi8;
  if ((choice & 12) == 8) conventions.charset = &kAscii;
  return conventions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  const KeyConventions conventions = ConventionsOf(data[1]);
  const std::vector<TerminalInput> whole = Decode({bytes}, conventions);
  const std::vector<TerminalInput> parted =
      Decode({bytes.substr(0, split), bytes.substr(split)}, conventions);
  fuzzing::Require(whole == parted, "two reads decode as one");
  return 0;
}
