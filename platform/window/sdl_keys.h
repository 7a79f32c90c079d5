#pragma once
// SDL keyboard events as the BIOS keyboard saw them: each key press becomes
// the scan/ASCII pair that INT 16h gave a DOS program for the key and its
// Shift, Ctrl or Alt combination. Keys are found by their position (the SDL
// scancode), as the BIOS knew them; typed characters come from SDL text input
// so that every keyboard layout works, and become their code page 866 byte.
// The keypad gives digits with NumLock (or Shift) and the editing keys without;
// Alt held while digits are typed on the keypad gives the character of that
// code when Alt is let go.

#include <SDL.h>

#include <vector>

#include "platform/machine/keyboard.h"

namespace platform {

// What one event gave: keys for the buffer, or a break from the keyboard
// (Ctrl+C, Ctrl+Break).
struct SdlKeyResult {
  std::vector<KeyPress> keys;
  bool break_pressed = false;
  friend bool operator==(const SdlKeyResult&, const SdlKeyResult&) = default;
};

// Follows the stream of keyboard events. A key press whose character comes
// through text input gives nothing itself; the text event that follows gives
// the character. A key press that the table answers and that types a
// character (Alt+A, a keypad digit) swallows the text event that SDL sends
// right after it, so no key arrives twice; text that comes without a key
// press of its own (an input method) always arrives.
class SdlKeyTranslator {
 public:
  // SDL_KEYDOWN, SDL_KEYUP and SDL_TEXTINPUT; other events give nothing.
  SdlKeyResult Translate(const SDL_Event& event);

 private:
  // How long after its key press SDL's text for it may come.
  static constexpr Uint32 kPairedTextMilliseconds = 100;

  SdlKeyResult KeyDown(const SDL_Keysym& key, Uint32 timestamp);
  SdlKeyResult KeyUp(const SDL_Keysym& key);
  SdlKeyResult Text(const char* text, Uint32 timestamp);

  bool swallow_armed_ = false;  // the table answered a key press that may bring text
  Uint32 swallow_until_ = 0;    // the last moment that text can be that key's
  uint8_t text_scan_ = 0;       // the scan code of the key whose text is awaited
  int alt_code_ = -1;           // the code typed on the keypad with Alt held, -1 when none
};

}  // namespace platform
