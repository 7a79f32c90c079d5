#pragma once
// What terminals send for keys, turned into the keys a DOS keyboard gives:
// the CSI and SS3 sequences of xterm, VTE, rxvt, tmux, screen, the Linux
// console and kitty's keyboard protocol, UTF-8 text as code page 866 bytes,
// and the terminal's answers to the two queries the terminal back-end sends.
// Modifiers on the editing and function keys are ignored (Ctrl+Up is Up).
//
// The decoder keeps no state: it looks at the bytes read so far and says how
// many it used. Any byte string is safe input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/machine/keyboard.h"

namespace platform {

enum class TerminalInputKind : uint8_t {
  kNothing,            // bytes that give no key (a key release, an unknown key)
  kKey,                // a DOS key
  kBreak,              // Ctrl+C, or Ctrl+Break where the terminal reports it
  kKeyboardFlags,      // the answer to the query of the kitty keyboard flags
  kDeviceAttributes,   // the answer to the primary device attributes request
};

struct TerminalInput {
  TerminalInputKind kind = TerminalInputKind::kNothing;
  KeyPress key{};
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

struct TerminalDecodeStep {
  size_t consumed = 0;
  TerminalInput input;
};

// Decodes the input at the front of bytes. consumed is 0 when bytes is empty,
// or when they hold only the start of a sequence or of a UTF-8 character that
// more bytes may finish. timed_out says that no more bytes came within the Esc
// timeout: then every non-empty input decodes (consumed is at least 1), a lone
// ESC as the Esc key and the start of a sequence as Alt and a key.
TerminalDecodeStep DecodeTerminalInput(std::string_view bytes, bool timed_out);

}  // namespace platform
