// The headless key script parser: any text is understood or refused with a
// reason, and the keys it gives come back the same from a script written in
// numbered keys alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/display/key_script.h"

namespace {

std::string NumberedScript(const std::vector<platform::KeyPress>& keys) {
  std::string script;
  for (const platform::KeyPress& key : keys) {
    script +=
        key.ascii == 0 ? "<#0," + std::to_string(key.scan) + ">" : "<#" + std::to_string(key.ascii) + ">";
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::KeyScript script = platform::ParseKeyScript(text);
  if (!script.error.empty()) return 0;
  fuzzing::Require(script.keys.size() <= size, "no more keys than characters");
  const platform::KeyScript again = platform::ParseKeyScript(NumberedScript(script.keys));
  fuzzing::Require(again.error.empty(), "numbered keys are understood");
  fuzzing::Require(again.keys.size() == script.keys.size(), "as many keys come back");
  for (size_t i = 0; i < script.keys.size(); ++i) {
    const platform::KeyPress& key = script.keys[i];
    const platform::KeyPress& back = again.keys[i];
    fuzzing::Require(back.ascii == key.ascii && (key.ascii != 0 || back.scan == key.scan),
                     "each key comes back");
  }
  return 0;
}
