#pragma once
// What terminals send for keys, turned into the keys a DOS keyboard gives:
// the CSI and SS3 sequences of xterm, VTE, rxvt, tmux, screen, the Linux
// console and kitty's keyboard protocol, UTF-8 text as code page 866 bytes,
// and the terminal's answers to the two queries the terminal back-end sends.
// Modifiers on the editing and function keys are ignored (Ctrl+Up is Up).
//
// ESC followed by a key is the Esc key and then that key, whether they came
// apart or together (tmux and screen hand on an Esc and the next key in one
// write when they are typed quickly): only Alt+8, which the editor uses, keeps
// its Alt meaning, as ESC 8 or as U+00B8 (what xterm and mlterm send for it
// when the terminal sets the eighth bit for Alt).
//
// The decoder keeps no state: it looks at the bytes read so far and says how
// many it used. Any byte string is safe input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/machine/keyboard.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {

enum class TerminalInputKind : uint8_t {
  kNothing,           // bytes that give no key (a key release, an unknown key)
  kKey,               // a DOS key
  kBreak,             // Ctrl+C, or Ctrl+Break where the terminal reports it
  kKeyboardFlags,     // the answer to the query of the kitty keyboard flags
  kDeviceAttributes,  // the answer to the primary device attributes request
  kTerminalType,      // the answer to the secondary one: parameter is its first number
  kSuspend,           // the terminal's suspend character (Ctrl+Z)
};

struct TerminalInput {
  TerminalInputKind kind = TerminalInputKind::kNothing;
  KeyPress key{};
  uint32_t parameter = 0;
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

struct TerminalDecodeStep {
  size_t consumed = 0;
  TerminalInput input;
};

// What the terminal's own settings say about its keys. Backspace sends DEL
// or ^H as the terminal is set up (termios VERASE says which); the other one
// is Ctrl+Backspace.
struct KeyConventions {
  uint8_t erase = 0x7F;
  uint8_t suspend = 0;                       // the byte that suspends the run (VSUSP), 0 for none
  const TerminalCharset* charset = nullptr;  // how text is encoded; nullptr: UTF-8
};

// Decodes the input at the front of bytes. consumed is 0 when bytes is empty,
// or when they hold only the start of a sequence or of a UTF-8 character that
// more bytes may finish. timed_out says that no more bytes came within the Esc
// timeout: then every non-empty input decodes (consumed is at least 1), a lone
// ESC as the Esc key and the start of a sequence as Alt and a key.
TerminalDecodeStep DecodeTerminalInput(std::string_view bytes, bool timed_out,
                                       const KeyConventions& conventions = {});

}  // namespace platform
