// The headless back-end: keys from the TULKA_KEYS script, a virtual clock, and
// at the end of the run the dump files in TULKA_DUMP. Nothing is shown.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/codepage/cp866.h"
#include "platform/display/display_backend.h"
#include "platform/display/headless_dump.h"
#include "platform/display/key_script.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/program.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/speaker.h"

namespace platform {
namespace {

class HeadlessBackend final : public DisplayBackend {
 public:
  explicit HeadlessBackend(KeyScript script) : script_(std::move(script)) {}

  void Begin(const Vga&) override {}
  void Present(const Vga&) override {}

  void WaitForKeys(const Vga& vga) override {
    if (next_ >= script_.keys.size()) {
      // The screen as it stood while the program waited for the next key,
      // before the break's report is written over it.
      if (const std::string folder = GetEnvironment("TULKA_SNAPSHOT"); !folder.empty())
        WriteDump(folder, vga);
      RunError(dos_error::kBreak, "break from the keyboard: the key script is used up");
    }
    PushKey(script_.keys[next_++]);
  }

  void Delay(const Vga&, int milliseconds) override { AdvanceVirtualClock(milliseconds); }

  void End(const Vga& vga) override {
    if (const std::string folder = GetEnvironment("TULKA_DUMP"); !folder.empty()) WriteDump(folder, vga);
  }

 private:
  static void WriteDump(const std::string& folder, const Vga& vga) {
    if (WriteHeadlessDump(folder, vga)) return;
    const std::string message = "cannot write the headless dump into " + ShowableUtf8(folder) + "\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
  }

  KeyScript script_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() {
  KeyScript script = ParseKeyScript(GetEnvironment("TULKA_KEYS"));
  if (!script.error.empty()) {
    // A broken script is a fault of the test that wrote it: say so and stop
    // before the program does anything.
    const std::string message = "TULKA_KEYS: " + ShowableUtf8(script.error) + "\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(2);
  }
  return std::make_unique<HeadlessBackend>(std::move(script));
}

}  // namespace platform
