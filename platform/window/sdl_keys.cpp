#include "platform/window/sdl_keys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

// One combination of a key: no key, a scan/ASCII pair, or the character that
// text input brings for it.
enum class Gives : uint8_t { kNothing, kPair, kText };
struct Column {
  Gives gives = Gives::kNothing;
  uint8_t ascii = 0;
  uint8_t scan = 0;  // 0: the key's own scan code
};

constexpr Column kText{Gives::kText};
constexpr Column kNone{};
constexpr Column Ascii(uint8_t ascii) { return {Gives::kPair, ascii, 0}; }
constexpr Column Ext(uint8_t code) { return {Gives::kPair, 0, code}; }

struct KeyRow {
  SDL_Scancode code;
  uint8_t scan;
  Column normal, shift, ctrl, alt;
};

// A letter: the layout's character, Ctrl gives its place in the alphabet,
// Alt its scan code as an extended key. SDL numbers the letters alphabetically.
constexpr KeyRow Letter(SDL_Scancode code, uint8_t scan) {
  return {code, scan, kText, kText, Ascii(static_cast<uint8_t>(code - SDL_SCANCODE_A + 1)), Ext(scan)};
}
// A character key of the main block with its Ctrl and Alt combinations.
constexpr KeyRow Typed(SDL_Scancode code, uint8_t scan, Column ctrl, Column alt) {
  return {code, scan, kText, kText, ctrl, alt};
}
// A function key: the four columns are extended codes.
constexpr KeyRow Function(SDL_Scancode code, uint8_t normal, uint8_t shift, uint8_t ctrl, uint8_t alt) {
  return {code, normal, Ext(normal), Ext(shift), Ext(ctrl), Ext(alt)};
}
// An editing key of the grey block; Shift does not change it.
constexpr KeyRow Editing(SDL_Scancode code, uint8_t scan, uint8_t ctrl, uint8_t alt) {
  return {code, scan, Ext(scan), Ext(scan), Ext(ctrl), Ext(alt)};
}

// The keys of a PC keyboard by position, with what INT 16h AH=00h gave for
// each: the US key caps name the positions.
constexpr std::array kKeys = {
    KeyRow{SDL_SCANCODE_ESCAPE, 0x01, Ascii(27), Ascii(27), Ascii(27), Ext(0x01)},
    Typed(SDL_SCANCODE_1, 0x02, kNone, Ext(0x78)),
    Typed(SDL_SCANCODE_2, 0x03, Ext(0x03), Ext(0x79)),
    Typed(SDL_SCANCODE_3, 0x04, kNone, Ext(0x7A)),
    Typed(SDL_SCANCODE_4, 0x05, kNone, Ext(0x7B)),
    Typed(SDL_SCANCODE_5, 0x06, kNone, Ext(0x7C)),
    Typed(SDL_SCANCODE_6, 0x07, Ascii(0x1E), Ext(0x7D)),
    Typed(SDL_SCANCODE_7, 0x08, kNone, Ext(0x7E)),
    Typed(SDL_SCANCODE_8, 0x09, kNone, Ext(0x7F)),
    Typed(SDL_SCANCODE_9, 0x0A, kNone, Ext(0x80)),
    Typed(SDL_SCANCODE_0, 0x0B, kNone, Ext(0x81)),
    Typed(SDL_SCANCODE_MINUS, 0x0C, Ascii(0x1F), Ext(0x82)),
    Typed(SDL_SCANCODE_EQUALS, 0x0D, kNone, Ext(0x83)),
    KeyRow{SDL_SCANCODE_BACKSPACE, 0x0E, Ascii(8), Ascii(8), Ascii(127), Ext(0x0E)},
    KeyRow{SDL_SCANCODE_TAB, 0x0F, Ascii(9), Ext(0x0F), Ext(0x94), Ext(0xA5)},
    Letter(SDL_SCANCODE_Q, 0x10),
    Letter(SDL_SCANCODE_W, 0x11),
    Letter(SDL_SCANCODE_E, 0x12),
    Letter(SDL_SCANCODE_R, 0x13),
    Letter(SDL_SCANCODE_T, 0x14),
    Letter(SDL_SCANCODE_Y, 0x15),
    Letter(SDL_SCANCODE_U, 0x16),
    Letter(SDL_SCANCODE_I, 0x17),
    Letter(SDL_SCANCODE_O, 0x18),
    Letter(SDL_SCANCODE_P, 0x19),
    Typed(SDL_SCANCODE_LEFTBRACKET, 0x1A, Ascii(0x1B), Ext(0x1A)),
    Typed(SDL_SCANCODE_RIGHTBRACKET, 0x1B, Ascii(0x1D), Ext(0x1B)),
    KeyRow{SDL_SCANCODE_RETURN, 0x1C, Ascii(13), Ascii(13), Ascii(10), Ext(0x1C)},
    Letter(SDL_SCANCODE_A, 0x1E),
    Letter(SDL_SCANCODE_S, 0x1F),
    Letter(SDL_SCANCODE_D, 0x20),
    Letter(SDL_SCANCODE_F, 0x21),
    Letter(SDL_SCANCODE_G, 0x22),
    Letter(SDL_SCANCODE_H, 0x23),
    Letter(SDL_SCANCODE_J, 0x24),
    Letter(SDL_SCANCODE_K, 0x25),
    Letter(SDL_SCANCODE_L, 0x26),
    Typed(SDL_SCANCODE_SEMICOLON, 0x27, kNone, Ext(0x27)),
    Typed(SDL_SCANCODE_APOSTROPHE, 0x28, kNone, Ext(0x28)),
    Typed(SDL_SCANCODE_GRAVE, 0x29, kNone, Ext(0x29)),
    Typed(SDL_SCANCODE_BACKSLASH, 0x2B, Ascii(0x1C), Ext(0x2B)),
    Typed(SDL_SCANCODE_NONUSHASH, 0x2B, Ascii(0x1C), Ext(0x2B)),
    Letter(SDL_SCANCODE_Z, 0x2C),
    Letter(SDL_SCANCODE_X, 0x2D),
    Letter(SDL_SCANCODE_C, 0x2E),
    Letter(SDL_SCANCODE_V, 0x2F),
    Letter(SDL_SCANCODE_B, 0x30),
    Letter(SDL_SCANCODE_N, 0x31),
    Letter(SDL_SCANCODE_M, 0x32),
    Typed(SDL_SCANCODE_COMMA, 0x33, kNone, Ext(0x33)),
    Typed(SDL_SCANCODE_PERIOD, 0x34, kNone, Ext(0x34)),
    Typed(SDL_SCANCODE_SLASH, 0x35, kNone, Ext(0x35)),
    Typed(SDL_SCANCODE_SPACE, 0x39, Ascii(' '), Ascii(' ')),
    Typed(SDL_SCANCODE_NONUSBACKSLASH, 0x56, kNone, kNone),
    Function(SDL_SCANCODE_F1, 0x3B, 0x54, 0x5E, 0x68),
    Function(SDL_SCANCODE_F2, 0x3C, 0x55, 0x5F, 0x69),
    Function(SDL_SCANCODE_F3, 0x3D, 0x56, 0x60, 0x6A),
    Function(SDL_SCANCODE_F4, 0x3E, 0x57, 0x61, 0x6B),
    Function(SDL_SCANCODE_F5, 0x3F, 0x58, 0x62, 0x6C),
    Function(SDL_SCANCODE_F6, 0x40, 0x59, 0x63, 0x6D),
    Function(SDL_SCANCODE_F7, 0x41, 0x5A, 0x64, 0x6E),
    Function(SDL_SCANCODE_F8, 0x42, 0x5B, 0x65, 0x6F),
    Function(SDL_SCANCODE_F9, 0x43, 0x5C, 0x66, 0x70),
    Function(SDL_SCANCODE_F10, 0x44, 0x5D, 0x67, 0x71),
    Function(SDL_SCANCODE_F11, 0x85, 0x87, 0x89, 0x8B),
    Function(SDL_SCANCODE_F12, 0x86, 0x88, 0x8A, 0x8C),
    Editing(SDL_SCANCODE_HOME, 0x47, 0x77, 0x97),
    Editing(SDL_SCANCODE_UP, 0x48, 0x8D, 0x98),
    Editing(SDL_SCANCODE_PAGEUP, 0x49, 0x84, 0x99),
    Editing(SDL_SCANCODE_LEFT, 0x4B, 0x73, 0x9B),
    Editing(SDL_SCANCODE_RIGHT, 0x4D, 0x74, 0x9D),
    Editing(SDL_SCANCODE_END, 0x4F, 0x75, 0x9F),
    Editing(SDL_SCANCODE_DOWN, 0x50, 0x91, 0xA0),
    Editing(SDL_SCANCODE_PAGEDOWN, 0x51, 0x76, 0xA1),
    Editing(SDL_SCANCODE_INSERT, 0x52, 0x92, 0xA2),
    Editing(SDL_SCANCODE_DELETE, 0x53, 0x93, 0xA3),
    KeyRow{SDL_SCANCODE_KP_DIVIDE, 0x35, Ascii('/'), Ascii('/'), Ext(0x95), Ext(0xA4)},
    KeyRow{SDL_SCANCODE_KP_MULTIPLY, 0x37, Ascii('*'), Ascii('*'), Ext(0x96), Ext(0x37)},
    KeyRow{SDL_SCANCODE_KP_MINUS, 0x4A, Ascii('-'), Ascii('-'), Ext(0x8E), Ext(0x4A)},
    KeyRow{SDL_SCANCODE_KP_PLUS, 0x4E, Ascii('+'), Ascii('+'), Ext(0x90), Ext(0x4E)},
    KeyRow{SDL_SCANCODE_KP_ENTER, 0x1C, Ascii(13), Ascii(13), Ascii(10), Ext(0xA6)},
};

// The keypad's digit block: with NumLock a digit (or the point), without it
// the editing key printed below the digit (keypad 5 has none).
struct KeypadRow {
  SDL_Scancode code;
  uint8_t scan;
  uint8_t character;
  bool editing;
  uint8_t ctrl;
};

constexpr std::array kKeypad = {
    KeypadRow{SDL_SCANCODE_KP_7, 0x47, '7', true, 0x77},
    KeypadRow{SDL_SCANCODE_KP_8, 0x48, '8', true, 0x8D},
    KeypadRow{SDL_SCANCODE_KP_9, 0x49, '9', true, 0x84},
    KeypadRow{SDL_SCANCODE_KP_4, 0x4B, '4', true, 0x73},
    KeypadRow{SDL_SCANCODE_KP_5, 0x4C, '5', false, 0x8F},
    KeypadRow{SDL_SCANCODE_KP_6, 0x4D, '6', true, 0x74},
    KeypadRow{SDL_SCANCODE_KP_1, 0x4F, '1', true, 0x75},
    KeypadRow{SDL_SCANCODE_KP_2, 0x50, '2', true, 0x91},
    KeypadRow{SDL_SCANCODE_KP_3, 0x51, '3', true, 0x76},
    KeypadRow{SDL_SCANCODE_KP_0, 0x52, '0', true, 0x92},
    KeypadRow{SDL_SCANCODE_KP_PERIOD, 0x53, '.', true, 0x93},
};

template <typename Row, std::size_t N>
const Row* FindRow(const std::array<Row, N>& rows, SDL_Scancode code) {
  const auto found =
      std::find_if(rows.begin(), rows.end(), [code](const Row& row) { return row.code == code; });
  return found == rows.end() ? nullptr : &*found;
}

bool IsModifierKey(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

bool IsBreak(const SDL_Keysym& key) {
  const bool ctrl_only = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
  return ctrl_only && (key.scancode == SDL_SCANCODE_C || key.scancode == SDL_SCANCODE_PAUSE);
}

// The digit of a keypad digit key, -1 for any other key.
int KeypadDigit(SDL_Scancode code) {
  if (code == SDL_SCANCODE_KP_0) return 0;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return code - SDL_SCANCODE_KP_1 + 1;
  return -1;
}

// NumLock gives the keypad's digits; Shift turns it round.
bool KeypadGivesDigits(Uint16 modifiers) {
  return ((modifiers & KMOD_NUM) != 0) != ((modifiers & KMOD_SHIFT) != 0);
}

Column ColumnFor(const KeyRow& row, Uint16 modifiers) {
  if ((modifiers & KMOD_ALT) != 0) return row.alt;
  if ((modifiers & KMOD_CTRL) != 0) return row.ctrl;
  if ((modifiers & KMOD_SHIFT) != 0) return row.shift;
  return row.normal;
}

Column ColumnFor(const KeypadRow& row, Uint16 modifiers) {
  if ((modifiers & KMOD_ALT) != 0) return kNone;
  if ((modifiers & KMOD_CTRL) != 0) return Ext(row.ctrl);
  if (KeypadGivesDigits(modifiers)) return Ascii(row.character);
  return row.editing ? Ext(row.scan) : kNone;
}

// The column of the key under these modifiers, with the key's scan code, and
// whether SDL may send text for the key press as well: a key that types a
// character does so with Alt and most Ctrl combinations too.
struct Lookup {
  Column column;
  uint8_t scan = 0;
  bool may_type = false;
};

Lookup LookUp(const SDL_Keysym& key) {
  if (const KeyRow* row = FindRow(kKeys, key.scancode)) {
    const bool types = row->normal.gives == Gives::kText || row->normal.ascii >= ' ';
    return {ColumnFor(*row, key.mod), row->scan, types};
  }
  // A keypad key may bring its digit as text even when SDL's NumLock says
  // otherwise (the two can disagree after a lock key was sent by a tool).
  if (const KeypadRow* row = FindRow(kKeypad, key.scancode))
    return {ColumnFor(*row, key.mod), row->scan, true};
  // A key the PC keyboard did not have: its character, if the layout gives
  // one, comes through text input unless Ctrl or Alt is held.
  const bool plain = (key.mod & (KMOD_CTRL | KMOD_ALT)) == 0;
  return {plain ? kText : kNone, 0, true};
}

}  // namespace

SdlKeyResult SdlKeyTranslator::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: return KeyDown(event.key.keysym, event.key.timestamp);
    case SDL_KEYUP: return KeyUp(event.key.keysym);
    case SDL_TEXTINPUT: return Text(event.text.text, event.text.timestamp);
    default: return {};
  }
}

SdlKeyResult SdlKeyTranslator::KeyDown(const SDL_Keysym& key, Uint32 timestamp) {
  // Shift, Ctrl and Alt alone give no key and do not end an Alt code.
  if (IsModifierKey(key.scancode)) return {};
  text_scan_ = 0;
  swallow_armed_ = false;
  // The text that SDL may send for a key press the table answers comes at
  // once; text that comes later is typed on its own (an input method).
  const auto swallow_text = [this, timestamp](bool may_type) {
    swallow_armed_ = may_type;
    swallow_until_ = timestamp + kPairedTextMilliseconds;
  };
  if ((key.mod & KMOD_ALT) != 0) {
    if (const int digit = KeypadDigit(key.scancode); digit >= 0) {
      alt_code_ = (std::max(alt_code_, 0) * 10 + digit) % 256;
      swallow_text(true);
      return {};
    }
  }
  alt_code_ = -1;
  const Lookup found = LookUp(key);
  if (found.column.gives == Gives::kText) {
    text_scan_ = found.scan;
    return {};
  }
  swallow_text(found.may_type);
  if (IsBreak(key)) return {{}, true};
  if (found.column.gives == Gives::kNothing) return {};
  const uint8_t scan = found.column.scan != 0 ? found.column.scan : found.scan;
  return {{KeyPress{found.column.ascii, scan}}, false};
}

SdlKeyResult SdlKeyTranslator::KeyUp(const SDL_Keysym& key) {
  if (key.scancode != SDL_SCANCODE_LALT && key.scancode != SDL_SCANCODE_RALT) return {};
  const int code = alt_code_;
  alt_code_ = -1;
  // The BIOS dropped an Alt code of 0.
  if (code <= 0) return {};
  return {{Character(static_cast<uint8_t>(code))}, false};
}

SdlKeyResult SdlKeyTranslator::Text(const char* text, Uint32 timestamp) {
  const bool paired = swallow_armed_ && !SDL_TICKS_PASSED(timestamp, swallow_until_);
  swallow_armed_ = false;
  if (paired) return {};
  SdlKeyResult result;
  std::string_view rest(text);
  while (!rest.empty()) {
    const Utf8Step step = DecodeUtf8(rest);
    if (step.bytes <= 0) break;  // SDL delivers whole characters; anything else is dropped
    const int byte = UnicodeToCp866(step.code_point);
    if (byte >= 0) result.keys.push_back(Character(static_cast<uint8_t>(byte), text_scan_));
    text_scan_ = 0;
    rest.remove_prefix(static_cast<size_t>(step.bytes));
  }
  return result;
}

}  // namespace platform
