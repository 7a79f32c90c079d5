#pragma once
// The BIOS keyboard buffer: each key a scan code and an ASCII byte. An extended
// key (arrows, function keys, Alt combinations) has ASCII 0 and its code in the
// scan byte; DOS programs read it as 0 followed by that code.

#include <cstdint>

namespace platform {

struct KeyPress {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

constexpr KeyPress Character(uint8_t ascii, uint8_t scan = 0) { return {ascii, scan}; }
constexpr KeyPress Extended(uint8_t code) { return {0, code}; }

// Extended codes the programs know.
namespace key {
constexpr uint8_t kF1 = 59, kF2 = 60, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kAlt8 = 127;
}

// ASCII bytes of the keys the programs know. The console takes the first four
// as controls when they are written: bell, one column left, line feed, and
// Enter's carriage return to the window's left edge.
namespace ascii {
constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kEnter = 13, kTab = 9, kEsc = 27,
                  kCtrlBackspace = 127;
}

// Adds a key to the buffer; a full buffer drops it, as the BIOS did (with a beep
// the programs never relied on).
void PushKey(KeyPress key);
bool KeyWaiting();
// Takes the oldest key, waiting through the key waiter when none is there.
KeyPress ReadKeyboard();

// How ReadKeyboard waits until the buffer holds a key. The display sets its
// own when it starts (platform/display/display.h); with none set, an empty
// buffer is a break from the keyboard: no key can come.
using KeyWaiter = void (*)();
void SetKeyWaiter(KeyWaiter waiter);
void ClearKeyboard();

}  // namespace platform
