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

#include "platform/keyboard.h"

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
// the character. A key press that the table answers swallows the text event
// that SDL may send after it, so no key arrives twice.
class SdlKeyTranslator {
 public:
  // SDL_KEYDOWN, SDL_KEYUP and SDL_TEXTINPUT; other events give nothing.
  SdlKeyResult Translate(const SDL_Event& event);

 private:
  SdlKeyResult KeyDown(const SDL_Keysym& key);
  SdlKeyResult KeyUp(const SDL_Keysym& key);
  SdlKeyResult Text(const char* text);

  bool swallow_text_ = false;  // the last key press was answered by the table
  uint8_t text_scan_ = 0;      // the scan code of the key whose text is awaited
  int alt_code_ = -1;          // the code typed on the keypad with Alt held, -1 when none
};

}  // namespace platform
