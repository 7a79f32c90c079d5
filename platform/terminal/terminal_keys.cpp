#include "platform/terminal/terminal_keys.h"

#include <array>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
// A sequence longer than this is not a key: it is dropped, so that a broken
// one cannot make the decoder hold bytes without end.
constexpr size_t kMaxSequence = 64;

// ASCII keys carry their BIOS scan codes, as the headless key script gives them.
constexpr KeyPress kEnter = Character(13, 0x1C);
constexpr KeyPress kCtrlEnter = Character(10, 0x1C);
constexpr KeyPress kEscape = Character(27, 0x01);
constexpr KeyPress kTab = Character(9, 0x0F);
constexpr KeyPress kShiftTab = Extended(15);
constexpr KeyPress kBackspace = Character(8, 0x0E);
constexpr KeyPress kCtrlBackspace = Character(127, 0x0E);
constexpr KeyPress kSpace = Character(32, 0x39);
constexpr KeyPress kCtrlSpace = Extended(3);  // the NUL key: Ctrl+2, Ctrl+@

// kitty's codes for keys that have no Unicode character.
constexpr uint32_t kKittyPause = 57362;
constexpr uint32_t kKittyKeypadFirst = 57399;  // KP_0 .. KP_DELETE, in this order
constexpr uint32_t kKittyPrivateFirst = 57344;
constexpr uint32_t kKittyPrivateLast = 63743;

constexpr TerminalInput kNone{};
constexpr TerminalInput kBreak{TerminalInputKind::kBreak, {}};
constexpr TerminalInput kSuspend{TerminalInputKind::kSuspend, {}};
// What xterm and mlterm send for Alt+8 when Alt sets the eighth bit: '8' | 80h.
constexpr char32_t kMetaEight = 0xB8;

constexpr TerminalInput Key(KeyPress key) { return {TerminalInputKind::kKey, key}; }
constexpr TerminalInput Char(char32_t character) { return Key(Character(static_cast<uint8_t>(character))); }

// The keypad keys in the order of kitty's codes from KP_0.
// clang-format off
constexpr std::array<TerminalInput, 28> kKeypad = {
    Char('0'), Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'),
    Char('7'), Char('8'), Char('9'), Char('.'), Char('/'), Char('*'), Char('-'),
    Char('+'), Key(kEnter), Char('='), Char(','), Key(Extended(key::kLeft)),
    Key(Extended(key::kRight)), Key(Extended(key::kUp)), Key(Extended(key::kDown)),
    Key(Extended(key::kPgUp)), Key(Extended(key::kPgDn)), Key(Extended(key::kHome)),
    Key(Extended(key::kEnd)), Key(Extended(key::kIns)), Key(Extended(key::kDel)),
};
// clang-format on

// A byte below 80h as the key that typed it. Of DEL and ^H, the terminal's
// erase character is Backspace and the other Ctrl+Backspace.
TerminalInput ByteKey(uint8_t byte, const KeyConventions& conventions) {
  if (byte != 0 && byte == conventions.suspend) return kSuspend;
  if (byte == 8 || byte == 127) return Key(byte == conventions.erase ? kBackspace : kCtrlBackspace);
  switch (byte) {
    case 0: return Key(kCtrlSpace);
    case 3: return kBreak;
    case 9: return Key(kTab);
    case 13: return Key(kEnter);
    case 27: return Key(kEscape);
    case 32: return Key(kSpace);
    default: return Key(Character(byte));
  }
}

// The BIOS code of Alt and a key of the main block, 0 when it has none.
uint8_t AltCode(char32_t key) {
  struct Row {
    std::string_view keys;
    uint8_t first;
  };
  static constexpr Row kRows[] = {
      {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"1234567890-=", 0x78}};
  if (key >= 0x80) return 0;
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  for (const Row& row : kRows) {
    const size_t at = row.keys.find(static_cast<char>(key));
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first + at);
  }
  return 0;
}

TerminalInput AltKey(char32_t key, const KeyConventions& conventions) {
  const uint8_t code = AltCode(key);
  return code != 0 ? Key(Extended(code)) : ByteKey(static_cast<uint8_t>(key), conventions);
}

// Ctrl and an ASCII key, as kitty's protocol and xterm's modifyOtherKeys
// report it: the control code the key stands for.
TerminalInput CtrlKey(char32_t key, const KeyConventions& conventions) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (key == 'c') return kBreak;
  if (key >= 'a' && key <= 'z') return ByteKey(static_cast<uint8_t>(key - 'a' + 1), conventions);
  switch (key) {
    case ' ':
    case '2':
    case '@': return Key(kCtrlSpace);
    case '[': return Char(27);
    case '\\': return Char(28);
    case ']': return Char(29);
    case '^':
    case '6': return Char(30);
    case '_':
    case '-': return Char(31);
    default: return ByteKey(static_cast<uint8_t>(key), conventions);
  }
}

constexpr uint32_t kShift = 1, kAlt = 2, kCtrl = 4;

// A key reported by its code and modifiers (kitty's CSI u, xterm's CSI 27 ~).
// base is the key in the standard layout where the terminal gives it, so that
// Ctrl+С on a Cyrillic layout is Ctrl+C.
TerminalInput CodedKey(uint32_t code, uint32_t base, uint32_t modifiers, const KeyConventions& conventions) {
  const uint32_t held = modifiers > 0 ? modifiers - 1 : 0;
  switch (code) {
    case 27: return Key(kEscape);
    case 13: return Key((held & kCtrl) != 0 ? kCtrlEnter : kEnter);
    case 9: return Key((held & kShift) != 0 ? kShiftTab : kTab);
    case 8:
    case 127: return Key((held & kCtrl) != 0 ? kCtrlBackspace : kBackspace);
    case kKittyPause: return (held & kCtrl) != 0 ? kBreak : kNone;  // Ctrl+Pause is Ctrl+Break
    default: break;
  }
  if (code >= kKittyKeypadFirst && code < kKittyKeypadFirst + kKeypad.size())
    return kKeypad[code - kKittyKeypadFirst];
  if (code >= kKittyPrivateFirst && code <= kKittyPrivateLast) return kNone;
  char32_t key = code;
  if (key >= 0x80 && (held & (kCtrl | kAlt)) != 0 && base >= 0x20 && base < 0x7F) key = base;
  if (key < 0x80) {
    if ((held & kCtrl) != 0) return CtrlKey(key, conventions);
    if ((held & kAlt) != 0) return AltKey(key, conventions);
    return ByteKey(static_cast<uint8_t>(key), conventions);
  }
  const int byte = UnicodeToCp866(key);
  return byte >= 0 ? Char(static_cast<char32_t>(byte)) : kNone;
}

// CSI and SS3 sequences that end in a letter: the cursor and function keys
// (with or without modifiers), and rxvt's shifted and controlled arrows.
TerminalInput LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
    case 'a': return Key(Extended(key::kUp));
    case 'B':
    case 'b': return Key(Extended(key::kDown));
    case 'C':
    case 'c': return Key(Extended(key::kRight));
    case 'D':
    case 'd': return Key(Extended(key::kLeft));
    case 'H': return Key(Extended(key::kHome));
    case 'F': return Key(Extended(key::kEnd));
    case 'P': return Key(Extended(key::kF1));
    case 'Q': return Key(Extended(key::kF2));
    case 'Z': return Key(kShiftTab);
    default: return kNone;
  }
}

// CSI number ~ (and rxvt's ^ $ @ for Ctrl, Shift and both).
TerminalInput TildeKey(uint32_t number) {
  switch (number) {
    case 1:
    case 7: return Key(Extended(key::kHome));
    case 2: return Key(Extended(key::kIns));
    case 3: return Key(Extended(key::kDel));
    case 4:
    case 8: return Key(Extended(key::kEnd));
    case 5: return Key(Extended(key::kPgUp));
    case 6: return Key(Extended(key::kPgDn));
    case 11: return Key(Extended(key::kF1));
    case 12: return Key(Extended(key::kF2));
    default: return kNone;
  }
}

// SS3: the keys in application cursor mode, and the keypad in application
// keypad mode (p..y the digits).
TerminalInput Ss3Key(uint8_t final) {
  if (final >= 'p' && final <= 'y') return Char(static_cast<char32_t>('0' + (final - 'p')));
  switch (final) {
    case 'M': return Key(kEnter);
    case 'X': return Char('=');
    case 'j': return Char('*');
    case 'k': return Char('+');
    case 'l': return Char(',');
    case 'm': return Char('-');
    case 'n': return Char('.');
    case 'o': return Char('/');
    default: return LetterKey(final);
  }
}

// The parameters of a control sequence: up to four fields of up to three
// colon-separated numbers each; missing numbers are 0.
struct Parameters {
  std::array<std::array<uint32_t, 3>, 4> fields{};
  uint32_t Get(size_t field, size_t sub = 0) const { return fields[field][sub]; }
};

struct ParameterReader {
  Parameters parameters;
  size_t field = 0;
  size_t sub = 0;
  // Numbers past the fourth field or the third sub-field are read and dropped.
  void Digit(uint8_t digit) {
    if (field >= 4 || sub >= 3) return;
    uint32_t& value = parameters.fields[field][sub];
    value = value >= 1000000 ? value : value * 10 + digit;
  }
  void NextField() {
    ++field;
    sub = 0;
  }
  void NextSub() { ++sub; }
};

TerminalInput CsiInput(uint8_t marker, const Parameters& p, uint8_t final,
                       const KeyConventions& conventions) {
  if (marker == '?') {
    if (final == 'u') return {TerminalInputKind::kKeyboardFlags, {}};
    if (final == 'c') return {TerminalInputKind::kDeviceAttributes, {}};
    return kNone;
  }
  if (marker == '>' && final == 'c') return {TerminalInputKind::kTerminalType, {}, p.Get(0)};
  if (marker != 0) return kNone;  // mouse reports, ...
  switch (final) {
    case '~':
      if (p.Get(0) == 27) return CodedKey(p.Get(2), 0, p.Get(1), conventions);  // xterm's modifyOtherKeys
      return TildeKey(p.Get(0));
    case '^':
    case '$':
    case '@': return TildeKey(p.Get(0));
    case 'u': {
      const uint32_t event = p.Get(1, 1);
      if (event == 3) return kNone;  // a key release
      return CodedKey(p.Get(0), p.Get(0, 2), p.Get(1), conventions);
    }
    default: return LetterKey(final);
  }
}

bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

// The bytes after ESC and its second byte ([ or O) ended before the sequence
// did. With nothing more to come, a bare ESC [ or ESC O is Esc and that key;
// a longer remnant is dropped.
TerminalDecodeStep Unfinished(std::string_view bytes, bool timed_out) {
  if (!timed_out) return {};
  if (bytes.size() == 2) return {1, Key(kEscape)};
  return {bytes.size(), kNone};
}

// A byte that cannot belong to the sequence ended it at `at`: ESC [ or ESC O
// alone is Esc and that key, anything longer is dropped, and the byte is
// decoded afresh.
TerminalDecodeStep Broken(size_t at) {
  if (at == 2) return {1, Key(kEscape)};
  return {at, kNone};
}

// ESC [ ...: parameters, intermediates, a final byte.
TerminalDecodeStep DecodeCsi(std::string_view bytes, bool timed_out, const KeyConventions& conventions) {
  size_t at = 2;
  if (at < bytes.size() && bytes[at] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (at + 1 >= bytes.size()) return Unfinished(bytes, timed_out);
    const auto final = static_cast<uint8_t>(bytes[at + 1]);
    if (!IsFinal(final)) return Broken(at + 1);
    return {at + 2, final == 'A' ? Key(Extended(key::kF1)) : final == 'B' ? Key(Extended(key::kF2)) : kNone};
  }
  uint8_t marker = 0;
  if (at < bytes.size() && bytes[at] >= '<' && bytes[at] <= '?') marker = static_cast<uint8_t>(bytes[at++]);
  ParameterReader reader;
  bool intermediate = false;
  for (; at < bytes.size() && at < kMaxSequence; ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte >= '0' && byte <= '9' && !intermediate) {
      reader.Digit(static_cast<uint8_t>(byte - '0'));
    } else if (byte == ';' && !intermediate) {
      reader.NextField();
    } else if (byte == ':' && !intermediate) {
      reader.NextSub();
    } else if (byte == '$' && marker == 0 && !intermediate) {
      // rxvt ends Shift+key with $, which elsewhere is an intermediate byte.
      return {at + 1, CsiInput(0, reader.parameters, byte, conventions)};
    } else if (IsIntermediate(byte)) {
      intermediate = true;
    } else if (IsFinal(byte)) {
      return {at + 1, intermediate ? kNone : CsiInput(marker, reader.parameters, byte, conventions)};
    } else {
      return Broken(at);
    }
  }
  if (at >= kMaxSequence) return {at, kNone};
  return Unfinished(bytes, timed_out);
}

// ESC O ...: an optional modifier digit (old xterm), then the key.
TerminalDecodeStep DecodeSs3(std::string_view bytes, bool timed_out) {
  size_t at = 2;
  while (at < bytes.size() && at < kMaxSequence && bytes[at] >= '0' && bytes[at] <= '9') ++at;
  if (at >= kMaxSequence) return {at, kNone};
  if (at >= bytes.size()) return Unfinished(bytes, timed_out);
  const auto final = static_cast<uint8_t>(bytes[at]);
  if (!IsFinal(final)) return Broken(at);
  return {at + 1, Ss3Key(final)};
}

// ESC and 8 is Alt+8; ESC and any other key is the Esc key, and the key is
// decoded afresh (rxvt's Alt and a cursor key, ESC and the key's sequence,
// so gives Esc and the key).
TerminalDecodeStep DecodeEscape(std::string_view bytes, bool timed_out, const KeyConventions& conventions) {
  if (bytes.size() == 1) return timed_out ? TerminalDecodeStep{1, Key(kEscape)} : TerminalDecodeStep{};
  const auto second = static_cast<uint8_t>(bytes[1]);
  if (second == '[') return DecodeCsi(bytes, timed_out, conventions);
  if (second == 'O') return DecodeSs3(bytes, timed_out);
  if (second == '8') return {2, Key(Extended(key::kAlt8))};
  return {1, Key(kEscape)};
}

TerminalDecodeStep DecodeText(std::string_view bytes, bool timed_out, const KeyConventions& conventions) {
  static const TerminalCharset kUtf8;
  const TerminalCharset& charset = conventions.charset != nullptr ? *conventions.charset : kUtf8;
  const Utf8Step step = charset.DecodeCharacter(bytes);
  if (step.bytes == 0) return timed_out ? TerminalDecodeStep{bytes.size(), kNone} : TerminalDecodeStep{};
  if (step.bytes < 0) return {static_cast<size_t>(-step.bytes), kNone};  // broken bytes are no key
  const auto consumed = static_cast<size_t>(step.bytes);
  if (step.code_point == kMetaEight) return {consumed, Key(Extended(key::kAlt8))};
  const int byte = step.code_point != 0 ? UnicodeToCp866(step.code_point) : -1;
  return {consumed, byte >= 0 ? Char(static_cast<char32_t>(byte)) : kNone};
}

}  // namespace

TerminalDecodeStep DecodeTerminalInput(std::string_view bytes, bool timed_out,
                                       const KeyConventions& conventions) {
  if (bytes.empty()) return {};
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == kEsc) return DecodeEscape(bytes, timed_out, conventions);
  if (first < 0x80) return {1, ByteKey(first, conventions)};
  return DecodeText(bytes, timed_out, conventions);
}

}  // namespace platform
