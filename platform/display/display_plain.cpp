// The plain back-end, for a run with neither a display nor a terminal: keys
// are the bytes of standard input (UTF-8 Cyrillic as its code page 866 byte,
// a 0 byte followed by a code as that extended key), and the end of standard
// input is a break from the keyboard (a standard input set not to block is
// waited on, not taken as ended). The screen is not shown; the rows the run
// leaves come out as lines at its end. On a terminal too dumb to draw it (TERM
// dumb, as in an editor's shell buffer) one line first says how to see it.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/program.h"
#include "platform/dos/sleep.h"
#include "platform/machine/keyboard.h"

namespace platform {
namespace {

class PlainBackend final : public DisplayBackend {
 public:
  void Begin(const Vga&) override {
    if (RequestedDisplay() != DisplayKind::kPlain && isatty(STDOUT_FILENO) &&
        GetEnvironment("TERM") == "dumb") {
      // A break while the terminal holds the line is seen at the first key read.
      WriteUnlessBreak(
          STDOUT_FILENO,
          "The screen needs a terminal that can draw it, and TERM is dumb: set TERM to the terminal's "
          "type, or use TULKA_DISPLAY=window on a display. Going on unseen.\n");
    }
  }
  void Present(const Vga&) override {}

  void WaitForKeys(const Vga&) override {
    while (true) {
      if (DecodePending()) return;
      char chunk[256];
      const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) {
        CheckBreak();
        continue;
      }
      if (n < 0 && errno == EAGAIN) {
        WaitForInput();
        continue;
      }
      if (n <= 0) {
        if (!pending_.empty()) {
          // A broken or unfinished character at the end: its bytes as they are.
          for (char byte : pending_) PushKey(Character(static_cast<uint8_t>(byte)));
          pending_.clear();
          return;
        }
        RunError(dos_error::kBreak, "break from the keyboard: standard input ended");
      }
      pending_.append(chunk, static_cast<size_t>(n));
    }
  }

  void Delay(const Vga&, int milliseconds) override { SleepMilliseconds(milliseconds); }

  void End(const Vga&) override {}

 private:
  // Turns the bytes read so far into keys; true when at least one came out.
  bool DecodePending() {
    size_t at = 0;
    bool any = false;
    while (at < pending_.size()) {
      const uint8_t byte = static_cast<uint8_t>(pending_[at]);
      if (byte == 0) {
        if (at + 1 >= pending_.size()) break;
        PushKey(Extended(static_cast<uint8_t>(pending_[at + 1])));
        at += 2;
      } else if (byte < 0x80) {
        PushKey(Character(byte));
        ++at;
      } else {
        const Utf8Step step = DecodeUtf8(std::string_view(pending_).substr(at));
        if (step.bytes == 0) break;
        const int mapped = step.bytes > 0 ? UnicodeToCp866(step.code_point) : -1;
        PushKey(Character(mapped >= 0 ? static_cast<uint8_t>(mapped) : byte));
        at += step.bytes > 0 ? static_cast<size_t>(step.bytes) : 1;
      }
      any = true;
    }
    pending_.erase(0, at);
    return any;
  }

  // For a standard input that does not block: until it has bytes or ends.
  static void WaitForInput() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (poll(&in, 1, -1) < 0 && errno == EINTR) CheckBreak();
  }

  std::string pending_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakePlainBackend() { return std::make_unique<PlainBackend>(); }

}  // namespace platform
