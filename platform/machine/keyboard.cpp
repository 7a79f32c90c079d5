#include "platform/machine/keyboard.h"

#include <array>
#include <cstddef>

#include "platform/dos/dos_error.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

// The BIOS buffer held 15 keys; a terminal paste can bring more at once, so
// this one is larger.
constexpr size_t kBufferSize = 256;
std::array<KeyPress, kBufferSize> buffer;
size_t head = 0;
size_t count = 0;
KeyWaiter key_waiter = nullptr;

}  // namespace

void PushKey(KeyPress key) {
  if (count == kBufferSize) return;
  buffer[(head + count) % kBufferSize] = key;
  ++count;
}

bool KeyWaiting() { return count > 0; }

KeyPress ReadKeyboard() {
  while (count == 0) {
    if (key_waiter == nullptr) RunError(dos_error::kBreak, "break from the keyboard: nothing waits for keys");
    key_waiter();
  }
  const KeyPress key = buffer[head];
  head = (head + 1) % kBufferSize;
  --count;
  return key;
}

void SetKeyWaiter(KeyWaiter waiter) { key_waiter = waiter; }

void ClearKeyboard() {
  head = 0;
  count = 0;
}

}  // namespace platform
